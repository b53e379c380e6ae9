#include "reader/engine/TessaroForm.h"

namespace tessaro {

void TessaroForm::cmdStart_Click() {}
void TessaroForm::cmdStop_Click() {}
void TessaroForm::Datalogger() {}
void TessaroForm::LoggerDisplayValues(int, float, const std::string&) {}

}  // namespace tessaro
