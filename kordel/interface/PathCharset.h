// The character set of file names handed to the table writer.
#pragma once

namespace kordel::box {

// Converts a path in place from the Windows (ANSI) to the OEM character set, as the table
// writer has always done on Windows. On POSIX a path is bytes and stays as given.
void ansiToOemInPlace(char* path);

}  // namespace kordel::box
