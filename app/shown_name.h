#pragma once
// Names from the file system as the window shows them: every byte kept
// readable and recoverable. Valid UTF-8 is shown as it is; a byte that is not
// part of valid UTF-8, and a control character (newline, tab, ...), is shown
// as \xHH, so that any name fits one line and two different names never look
// the same.

#include <QString>
#include <string_view>

namespace zurn {

QString ShownName(std::string_view bytes);
// The same for a result line, whose tabs are its column stops.
QString ShownLine(std::string_view bytes);

}  // namespace zurn
