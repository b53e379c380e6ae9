// Tessaro's icon in every size the build renders from data/tessaro.svg, embedded in the
// program: the window and the application show it in the title and task bars.
#pragma once

#include <QIcon>

namespace tessaro {

QIcon TessaroIcon();

}  // namespace tessaro
