// The export table: kordel/exports.txt is the contract (ordinal, name, argument bytes), and its
// first 83 entries are the interface's; the build generates kordel.def (the Windows build's
// table), kordel-implib.def (its import library) and kordel.map (the version script) from it,
// and the built library must export those names and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Export {
    int ordinal = 0;
    std::string name;
    int argumentBytes = 0;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Export> ExportList() {
    std::vector<Export> list;
    std::istringstream in(ReadFile(std::string(KORDEL_SOURCE_DIR) + "/exports.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Export e;
        fields >> e.ordinal >> e.name >> e.argumentBytes;
        EXPECT_FALSE(fields.fail()) << line;
        list.push_back(e);
    }
    return list;
}

// The names of the version script's global section, in their order.
std::vector<std::string> MapNames() {
    const std::string text = ReadFile(std::string(KORDEL_GENERATED_DIR) + "/kordel.map");
    const auto global = text.find("global:");
    const auto local = text.find("local:");
    EXPECT_NE(global, std::string::npos);
    EXPECT_NE(local, std::string::npos);
    const std::string section = text.substr(global + 7, local - global - 7);
    std::vector<std::string> names;
    const std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*);)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), name);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

// Ordinals 1 to 83 are the interface that programs bind to; later entries may only follow them.
TEST(ExportTable, OrdinalsOneTo83KeepTheirNamesAndTheListRunsOnWithoutGaps) {
    static const char* const kInterface[] = {
        "OPENCOM",
        "CLOSECOM",
        "FLUSHIN",
        "FLUSHOUT",
        "SENDBYTE",
        "READBYTE",
        "SENDSTRING",
        "READSTRING",
        "TIMEOUT",
        "TIMEOUTOLD",
        "CTS",
        "DCD",
        "DSR",
        "RI",
        "TXD",
        "RTS",
        "DTR",
        "STRLENGTH",
        "STRREAD",
        "IX_OPENCOM",
        "IX_CLOSECOM",
        "IX_STRLENGTH",
        "IX_STRREAD",
        "IX_TIMEOUT",
        "IX_TIMEOUTOLD",
        "IX_SENDBYTE",
        "IX_READBYTE",
        "IX_SENDSTRING",
        "IX_READSTRING",
        "IX_RTS",
        "IX_DTR",
        "IX_TXD",
        "IX_CTS",
        "IX_DCD",
        "IX_DSR",
        "IX_RI",
        "SETHARD",
        "GETHARD",
        "INIT",
        "INITORVAT",
        "INITDELLOMAT",
        "INITPALIND",
        "INITTRELVO",
        "INITQUIBRA",
        "GETCOM",
        "DOUT",
        "DIN",
        "AIN",
        "AOUT",
        "FINDHARD",
        "KBRESET",
        "KBHIT",
        "TASTE",
        "UBAT",
        "TASTER",
        "STAUS",
        "STEIN",
        "SYSTEMRESET",
        "REGAUS",
        "REGEIN",
        "RAMAUS",
        "RAMEIN",
        "BLOCKDEF",
        "BLOCKSTART",
        "BLOCKTRIGGER",
        "MESSUNGEN",
        "KANALZAHL",
        "ZEITINTERVALL",
        "BLOCKINFO",
        "BLOCKZAHL",
        "DATENMENGE",
        "BLOCKEIN",
        "PROLADEN",
        "PROSTART",
        "DATENSPEICHERN",
        "DATENLADEN",
        "TABELLESPEICHERN",
        "DELAY",
        "TIMEREAD",
        "TIMEINIT",
        "TIME",
        "VERSION",
        "RC",
    };
    static_assert(std::size(kInterface) == 83);
    const std::vector<Export> list = ExportList();
    ASSERT_GE(list.size(), std::size(kInterface));
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].ordinal, static_cast<int>(i + 1)) << list[i].name;
        EXPECT_TRUE(names.insert(list[i].name).second) << list[i].name;
        EXPECT_EQ(list[i].argumentBytes % 4, 0) << list[i].name;
        if (i < std::size(kInterface)) {
            EXPECT_EQ(list[i].name, kInterface[i]) << "ordinal " << i + 1;
        }
    }
}

// The entries of a generated .def file's EXPORTS section, each line matched by `line`, whose
// groups 1 to 3 are the name, the argument bytes and the ordinal; `library` names the module.
std::vector<Export> DefEntries(const std::string& file, const std::string& library,
                               const std::regex& line) {
    const std::string def = ReadFile(std::string(KORDEL_GENERATED_DIR) + "/" + file);
    EXPECT_NE(def.find("\nLIBRARY " + library + "\n"), std::string::npos) << file;
    std::vector<Export> entries;
    std::istringstream in(def);
    std::string text;
    bool inExports = false;
    while (std::getline(in, text)) {
        if (text.rfind("EXPORTS", 0) == 0) {
            inExports = true;
            continue;
        }
        if (!inExports || text.empty() || text[0] == ';') {
            continue;
        }
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, line)) << file << ": " << text;
        if (m.empty()) {
            continue;
        }
        entries.push_back(Export{std::stoi(m[3]), m[1], std::stoi(m[2])});
    }
    return entries;
}

void ExpectTheList(const std::vector<Export>& entries) {
    const std::vector<Export> list = ExportList();
    ASSERT_EQ(entries.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(entries[i].ordinal, list[i].ordinal) << list[i].name;
        EXPECT_EQ(entries[i].name, list[i].name);
        EXPECT_EQ(entries[i].argumentBytes, list[i].argumentBytes) << list[i].name;
    }
}

// The DLL's table: each name undecorated at its ordinal, the alias of its stdcall symbol; the
// import library's: the decorated names, which is what a caller compiled against kordel.h
// asks the linker for.
TEST(ExportTable, TheDefFilesGiveEveryNameAtItsOrdinal) {
    ExpectTheList(DefEntries(
        "kordel.def", "kordel.dll",
        std::regex(R"re(^\s*"([A-Za-z_]\w*)"\s*=\s*"[A-Za-z_]\w*@(\d+)"\s+@(\d+)\s*$)re")));
    // The alias names the same function: "NAME" = "NAME@bytes".
    const std::string def = ReadFile(std::string(KORDEL_GENERATED_DIR) + "/kordel.def");
    for (const Export& e : ExportList()) {
        const std::string entry = "\"" + e.name + "\" = \"" + e.name + "@" +
                                  std::to_string(e.argumentBytes) + "\" @" +
                                  std::to_string(e.ordinal) + "\n";
        EXPECT_NE(def.find(entry), std::string::npos) << entry;
    }

    ExpectTheList(DefEntries("kordel-implib.def", "\"KORDEL.dll\"",
                             std::regex(R"re(^\s*"([A-Za-z_]\w*)@(\d+)"\s+@(\d+)\s*$)re")));
}

TEST(ExportTable, TheVersionScriptListsEveryNameInOrdinalOrder) {
    std::vector<std::string> expected;
    for (const Export& e : ExportList()) {
        expected.push_back(e.name);
    }
    EXPECT_EQ(MapNames(), expected);
}

TEST(ExportTable, TheLibraryExportsExactlyTheVersionScriptsNames) {
    const std::vector<std::string> names = MapNames();
    void* library = ::dlopen(KORDEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const std::string& name : names) {
        EXPECT_NE(::dlsym(library, name.c_str()), nullptr) << name;
    }
    for (const char* hidden :
         {"OPEN_COM", "CLOSE_COM", "SENDE", "EMPFANG", "MSGPUMP", "MES", "_ZN6kordel3COME"}) {
        EXPECT_EQ(::dlsym(library, hidden), nullptr) << hidden;
    }
    ::dlclose(library);

    // Defined dynamic symbols: "address type name", or "type name" for absolute ones.
    const std::string listing =
        RunCommand(std::string(NM_COMMAND) + " -D --defined-only '" + KORDEL_LIBRARY + "'");
    std::set<std::string> exported;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find_last_of(' ');
        const std::string name = line.substr(blank + 1);
        if (!name.empty()) {
            exported.insert(name);
        }
    }
    EXPECT_EQ(exported, std::set<std::string>(names.begin(), names.end())) << listing;
}

}  // namespace
