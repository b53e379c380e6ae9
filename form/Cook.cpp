#include <cfloat>
#include <cmath>

#include "form/TessaroForm.h"
#include "reader/NumberText.h"

namespace tessaro {
namespace {

// A coefficient is held in single precision. One beyond the single range (say "1E999", which
// reads as the largest double) is held as the largest single of its sign rather than as an
// infinity, so every corrected value stays a number.
float ToSingle(double value) {
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace

void TessaroForm::CheckCooked() {
    if (view.Value("chkCook") == 1) {
        CookA = ToSingle(LeadingNumber(view.Text("txtCookA")));
        CookB = ToSingle(LeadingNumber(view.Text("txtCookB")));
    } else {
        CookA = 1;
        CookB = 0;
    }
}

// y = a * x + b in double precision on the widened coefficients; the product is rounded before
// the sum (two statements, so the compiler cannot fuse them).
double TessaroForm::Cook(double x) const {
    double product = x * static_cast<double>(CookA);
    double y = product + static_cast<double>(CookB);
    return y;
}

void TessaroForm::Cook(std::string& text) {
    text = NumberText(Cook(LeadingNumber(text)));
}

void TessaroForm::chkCook_Click() {
    CheckCooked();
}
void TessaroForm::txtCookA_Change() {
    CheckCooked();
}
void TessaroForm::txtCookB_Change() {
    CheckCooked();
}

}  // namespace tessaro
