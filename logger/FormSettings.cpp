#include "logger/FormSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "logger/ProfileStore.h"
#include "reader/NumberText.h"

namespace tessaro {

namespace {

std::string_view BaseName(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view WithoutExtension(std::string_view name) {
    auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// mkdir -p; failures show later as a refused write.
void MakeFolders(const std::string& folder) {
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            std::string part = folder.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return;
        }
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A text that is wholly a decimal number: optional sign, digits with at most one ".", an
// optional exponent (E or D, optional sign, digits); blanks around it allowed.
bool IsNumberText(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    std::size_t i = 0;
    auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool digits = false;
    while (digit(i))
        ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (digit(i))
            ++i, digits = true;
    }
    if (!digits)
        return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    return i == s.size();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The text read as a truth value: "True"/"False" in any letter case, or a number (0 false,
// anything else true). Nothing for any other text, the empty text included.
std::optional<bool> TruthValue(std::string_view text) {
    if (EqualsIgnoringCase(text, "True"))
        return true;
    if (EqualsIgnoringCase(text, "False"))
        return false;
    if (IsNumberText(text))
        return LeadingNumber(text) != 0;
    return std::nullopt;
}

// A check box state read as a number: the nearest integer (halves to even), valid 0, 1 or 2.
std::optional<int> CheckState(std::string_view text) {
    double v = std::nearbyint(LeadingNumber(text));
    if (v == 0 || v == 1 || v == 2)
        return static_cast<int>(v);
    return std::nullopt;
}

// A stored value that is present but invalid; caught with every other failure of a restore.
struct Corrupt : std::exception {};

// A number's text without the sign position: "0", "1", "2".
std::string PlainText(int n) {
    std::string t = NumberText(n);
    if (!t.empty() && t.front() == ' ')
        t.erase(0, 1);
    return t;
}

}  // namespace

IniWizard::IniWizard(std::string programPath, std::string configHome)
    : programPath_(std::move(programPath)), configHome_(std::move(configHome)) {}

std::string IniWizard::DefaultConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.config";
}

std::string IniWizard::AppFilePath(std::string_view fileName) const {
    return Joined(FolderOf(programPath_), fileName);
}

void IniWizard::InitIniDefaults() {
    if (IniFileName.empty()) {
        std::string_view stem = WithoutExtension(BaseName(programPath_));
        std::string name = std::string(stem.empty() ? "tessaro" : stem) + ".ini";
        std::string folder(FolderOf(programPath_));
        if (::access(folder.c_str(), W_OK) == 0 || configHome_.empty()) {
            IniFileName = AppFilePath(name);
        } else {
            IniFileName = Joined(Joined(configHome_, "tessaro"), name);
        }
        // The settings' first use in this run: what a save killed while it wrote left behind
        // goes now.
        ProfileFile::RemoveStaleTemporaries(IniFileName);
    }
    if (IniSection.empty())
        IniSection = "General";
}

void IniWizard::SetIniSection(std::string_view name) {
    IniSection = std::string(name);
}

std::string IniWizard::ReadIniValue(std::string_view key) {
    return FindIniValue(key).value_or(std::string());
}

std::optional<std::string> IniWizard::FindIniValue(std::string_view key) {
    InitIniDefaults();
    return ProfileStore::Find(IniFileName, IniSection, key, 254);
}

void IniWizard::WriteIniValue(std::string_view key, std::string_view value) {
    InitIniDefaults();
    ProfileFile file = ProfileFile::Load(IniFileName);
    file.Set(IniSection, key, value);
    Save(file);
}

bool IniWizard::Save(const ProfileFile& file, std::string* why) {
    if (!file.Readable())
        return false;
    if (file.Save())
        return true;
    // The folder of a settings file outside the program's folder may not exist yet.
    MakeFolders(std::string(FolderOf(IniFileName)));
    if (file.Save())
        return true;
    if (why != nullptr)
        *why = std::strerror(errno);
    return false;
}

void IniWizard::LoadFormSettings(FormView& view, const FormControls& form) {
    try {
        SetIniSection(form.formName);
        InitIniDefaults();
        const ProfileFile file = ProfileFile::Load(IniFileName);
        if (!file.Readable())
            return;  // nothing to restore; the close says why, once
        int n = 0;
        for (const FormControl& control : form.controls) {
            ++n;
            const std::string key = "Ctrl" + NumberText(n);
            const ControlKind kind = control.kind;
            if (kind != ControlKind::TextBox && kind != ControlKind::CheckBox &&
                kind != ControlKind::OptionButton) {
                continue;
            }
            std::optional<std::string> stored = file.Find(IniSection, key, 254);
            if (!stored)
                continue;  // first start, or a key not yet written: keep the design
            if (kind == ControlKind::TextBox) {
                view.SetText(control.name, *stored);
            } else if (kind == ControlKind::CheckBox) {
                auto state = CheckState(*stored);
                if (!state)
                    throw Corrupt{};
                view.SetValue(control.name, *state);
            } else {
                auto value = TruthValue(*stored);
                if (!value)
                    throw Corrupt{};
                view.SetValue(control.name, *value ? 1 : 0);
            }
        }
    } catch (const std::exception&) {
        view.MsgBox("INI file is corrupt!", vbOKOnly);
    }
}

std::optional<std::string> IniWizard::FindNamedSetting(const FormControls& form,
                                                       std::string_view key) {
    SetIniSection(form.formName);
    return FindIniValue(key);
}

void IniWizard::SaveFormSettings(FormView& view, const FormControls& form,
                                 std::span<const NamedSetting> named) {
    SetIniSection(form.formName);
    InitIniDefaults();
    // The file is read once, every key set in memory, and the whole written back once.
    ProfileFile file = ProfileFile::Load(IniFileName);
    if (!file.Readable()) {
        // Writing it would lose every section and key it holds; it stays as it is.
        view.MsgBox("Could not read INI file " + IniFileName + ": " + file.Error() +
                        "!\r\nThe settings are not saved; the file is left as it is.",
                    vbOKOnly);
        return;
    }
    int n = 0;
    for (const FormControl& control : form.controls) {
        ++n;
        const std::string key = "Ctrl" + NumberText(n);
        switch (control.kind) {
            case ControlKind::TextBox:
                file.Set(IniSection, key, view.Text(control.name));
                break;
            case ControlKind::CheckBox:
                file.Set(IniSection, key, PlainText(view.Value(control.name)));
                break;
            case ControlKind::OptionButton:
                file.Set(IniSection, key, view.Value(control.name) != 0 ? "True" : "False");
                break;
            default:
                break;
        }
    }
    for (const NamedSetting& setting : named) {
        if (setting.value != setting.defaultValue || file.Find(IniSection, setting.key))
            file.Set(IniSection, setting.key, setting.value);
    }
    std::string why;
    if (!Save(file, &why)) {
        view.MsgBox("Could not save INI file " + IniFileName + ": " + why +
                        "!\r\nThe settings are not saved; the file is left as it was.",
                    vbOKOnly);
    }
}

}  // namespace tessaro
