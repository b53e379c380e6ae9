// The export table: kordel/exports.txt is the contract (ordinal, name, argument bytes);
// kordel.def must give the Windows build exactly that table, kordel.map must list the same
// names in the same order, and the built library must export those names and nothing else.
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
    const std::string text = ReadFile(std::string(KORDEL_SOURCE_DIR) + "/kordel.map");
    const auto global = text.find("global:");
    const auto local = text.find("local:");
    EXPECT_NE(global, std::string::npos);
    EXPECT_NE(local, std::string::npos);
    const std::string section = text.substr(global + 7, local - global - 7);
    std::vector<std::string> names;
    const std::regex name(R"(([A-Za-z_]+);)");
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

TEST(ExportTable, TheListHas84UniqueNamesAtOrdinals1To84) {
    const std::vector<Export> list = ExportList();
    ASSERT_EQ(list.size(), 84u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].ordinal, static_cast<int>(i + 1)) << list[i].name;
        EXPECT_TRUE(names.insert(list[i].name).second) << list[i].name;
        EXPECT_EQ(list[i].argumentBytes % 4, 0) << list[i].name;
    }
    // Landmarks of the table.
    EXPECT_EQ(list[0].name, "OPENCOM");
    EXPECT_EQ(list[19].name, "IX_OPENCOM");
    EXPECT_EQ(list[36].name, "SETHARD");
    EXPECT_EQ(list[49].name, "FINDHARD");
    EXPECT_EQ(list[50].name, "KBRESET");
    EXPECT_EQ(list[62].name, "BLOCKDEF");
    EXPECT_EQ(list[77].name, "DELAY");
    EXPECT_EQ(list[81].name, "VERSION");
    EXPECT_EQ(list[82].name, "RC");
    EXPECT_EQ(list[83].name, "KORDEL_LastErrorText");
    EXPECT_EQ(list[83].argumentBytes, 8);
}

TEST(ExportTable, TheDefFileGivesEveryNameUndecoratedAtItsOrdinal) {
    const std::string def = ReadFile(std::string(KORDEL_SOURCE_DIR) + "/kordel.def");
    EXPECT_NE(def.find("LIBRARY kordel.dll"), std::string::npos);
    const std::regex line(R"re(^\s*"([A-Za-z_]+)"\s*=\s*"([A-Za-z_]+)@(\d+)"\s+@(\d+)\s*$)re");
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
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        EXPECT_EQ(m[1], m[2]) << text;
        entries.push_back(Export{std::stoi(m[4]), m[1], std::stoi(m[3])});
    }
    const std::vector<Export> list = ExportList();
    ASSERT_EQ(entries.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(entries[i].ordinal, list[i].ordinal) << list[i].name;
        EXPECT_EQ(entries[i].name, list[i].name);
        EXPECT_EQ(entries[i].argumentBytes, list[i].argumentBytes) << list[i].name;
    }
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
