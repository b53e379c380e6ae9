// A line-oriented probe of the number rules and the decoder for crosscheck.py. One request per
// line on standard input, one answer per line on standard output:
//   nd HEX        NumberText of the double HEX (a C99 hex float such as 0x1.8p-1)
//   nf HEX        NumberText of the single-precision value HEX
//   fs HEX N      FormatSignificant(HEX, N)
//   ln BYTES      LeadingNumber of the text whose bytes are BYTES in hex (empty: the empty
//                 text); answered as a hex float
//   fr BYTES A B  DecodeReading of the 14 frame bytes BYTES with the correction a = A,
//                 b = B on: reading TAB corrected value TAB display text (4 digits)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "reader/NumFormat.h"
#include "reader/NumberText.h"
#include "tests/support/FakeWorld.h"

namespace {

std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string HexFloat(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", value);
    return buf;
}

std::string Decode(const std::string& frame, const std::string& a, const std::string& b) {
    tessaro::testing::FakeWorld w;
    w.kordel.portOpen = true;
    for (char c : Unhex(frame))
        w.kordel.bytes.push_back(static_cast<unsigned char>(c));
    w.view.values["chkCook"] = 1;
    w.view.texts["txtCookA"] = a;
    w.view.texts["txtCookB"] = b;
    w.form.CheckCooked();
    std::string reading = w.form.reader.DecodeReading();
    std::string corrected = reading;
    w.form.Cook(corrected);
    return reading + "\t" + corrected + "\t" + w.form.DisplayValue(corrected);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op, arg;
        in >> op >> arg;
        double value = std::strtod(arg.c_str(), nullptr);  // hex floats: no decimal separator
        std::string answer;
        if (op == "nd") {
            answer = tessaro::NumberText(value);
        } else if (op == "nf") {
            answer = tessaro::NumberText(static_cast<float>(value));
        } else if (op == "fs") {
            int n = 0;
            in >> n;
            answer = tessaro::NumFormat::FormatSignificant(value, n);
        } else if (op == "ln") {
            answer = HexFloat(tessaro::LeadingNumber(Unhex(arg)));
        } else if (op == "fr") {
            std::string a, b;
            in >> a >> b;
            answer = Decode(arg, a, b);
        } else {
            std::cerr << "unknown request: " << line << "\n";
            return 2;
        }
        std::cout << answer << "\n";
    }
    return 0;
}
