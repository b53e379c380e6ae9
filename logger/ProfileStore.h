// The profile (INI) file functions the settings rest on, with the reading and writing rules of
// the Windows profile API: "[section]" headers, "key=value" lines, names matched whatever their
// letter case and surrounding blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

class ProfileStore {
  public:
    // The value of key in section of the file, or nothing when the file, the section or the key
    // does not exist. The value loses its surrounding blanks and one pair of enclosing quotation
    // marks (" or '), and is cut to maxChars characters. The first matching section and, inside
    // it, the first matching key count.
    static std::optional<std::string> Find(const std::string& path, std::string_view section,
                                           std::string_view key, std::size_t maxChars = 254);

    // GetPrivateProfileString with the default "" and a buffer of bufferSize characters: the
    // value, or the empty text; at most bufferSize - 1 characters.
    static std::string Read(const std::string& path, std::string_view section, std::string_view key,
                            std::size_t bufferSize = 255);

    // WritePrivateProfileString: sets key=value in section, creating the file, the section and
    // the key as needed; every other section, key and line stays as it was. The new file
    // replaces the old one atomically (a temporary file beside it, then a rename). Returns
    // false when the file cannot be written. Line breaks inside value become blanks, so that a
    // value cannot add lines of its own.
    static bool Write(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value);
};

}  // namespace tessaro
