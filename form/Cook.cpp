#include <cmath>
#include <limits>
#include <string_view>

#include "form/TessaroForm.h"
#include "reader/NumberText.h"

namespace tessaro {
namespace {

// A coefficient is held in single precision. One beyond the single range (say "1E308") is held
// as an infinity of its sign: the corrected values then have no finite value, which the program
// shows as such, where the largest single would give a wrong number.
float ToSingle(double value) {
    // FLT_MAX and half its last place: a value from here on rounds to an infinity.
    const double beyond = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (value >= beyond)
        return std::numeric_limits<float>::infinity();
    if (value <= -beyond)
        return -std::numeric_limits<float>::infinity();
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

bool TessaroForm::CorrectedHasValue(std::string_view corrected) {
    return corrected != " Inf" && corrected != "-Inf" && corrected != " NaN";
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
