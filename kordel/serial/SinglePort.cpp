#include "kordel/serial/SinglePort.h"

#include "kordel/serial/Port.h"

namespace kordel {

void CLOSE_COM() {
    Port::Single().Close();
}

std::int32_t OPEN_COM(const char* settings) {
    return Port::Single().Open(settings);
}

std::int32_t SENDE(std::int32_t value) {
    return Port::Single().SendByte(value);
}

std::int32_t EMPFANG() {
    return Port::Single().ReadByte();
}

}  // namespace kordel
