// Module IniWizard: keeps the state of a form's text boxes, check boxes and option buttons from
// one run to the next, in one section per form of the INI file named after the program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "logger/FormControls.h"
#include "logger/SettingsKeeper.h"
#include "reader/Interfaces.h"

namespace tessaro {

class ProfileFile;

class IniWizard : public FormSettingsKeeper {
  public:
    // programPath: the full path of the running executable; the INI file lies beside it.
    // configHome: where the file goes instead when the program's folder cannot be written
    // (an installed program); the file is then configHome/tessaro/<name>.ini.
    IniWizard(std::string programPath, std::string configHome);

    // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
    static std::string DefaultConfigHome();

    std::string IniFileName;  // fixed on first use
    std::string IniSection;   // "General" when still empty on first use

    void InitIniDefaults();
    // The program's folder, "/" unless that folder's path already ends with one, then fileName.
    std::string AppFilePath(std::string_view fileName) const;
    void SetIniSection(std::string_view name);
    // The value of key in section IniSection, or the empty text (no file, section or key).
    std::string ReadIniValue(std::string_view key);
    // The same, but tells a missing key from an empty value.
    std::optional<std::string> FindIniValue(std::string_view key);
    // Creates file, section and key as needed; a refused write goes unnoticed, and a file that
    // cannot be read is not written.
    void WriteIniValue(std::string_view key, std::string_view value);

    // Restores the form's controls; a value that is present but invalid ends the restore with
    // "INI file is corrupt!" (the controls before it keep their restored values). A missing
    // file, section or key, or a file that cannot be read, leaves a control at its current value.
    void LoadFormSettings(FormView& view, const FormControls& form) override;
    // SetIniSection(form's name), then FindIniValue(key).
    std::optional<std::string> FindNamedSetting(const FormControls& form,
                                                std::string_view key) override;
    // Reads the file once, sets every key (the controls', then the named settings'), and
    // writes the file back once (ProfileFile::Save). A file that exists but cannot be read is
    // left as it is, with one message that names it and the reason (the start restored nothing
    // from it, silently); a file that cannot be written (a full disk, a folder that takes no
    // new file) gets one message that names it and the reason, and stays as it was.
    void SaveFormSettings(FormView& view, const FormControls& form,
                          std::span<const NamedSetting> named = {}) override;

  private:
    // A missing folder of the file is made first. False when the file is not written; `why`
    // then gets the reason, in the system's words.
    bool Save(const ProfileFile& file, std::string* why = nullptr);

    std::string programPath_;
    std::string configHome_;
};

}  // namespace tessaro
