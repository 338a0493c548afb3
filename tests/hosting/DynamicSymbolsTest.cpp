// The app library shows the host exactly its six entry points: every other
// symbol, C++ template instances included, stays inside.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the symbols a shared object defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A missing, short or non-64-bit file gives an empty set, which cannot equal the six names, so
  // the test fails instead of passing unchecked.
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;

  // Copies one section header out of the bytes, which avoids alignment trouble. A header that
  // would reach past the end of the file stays all zero, which is type SHT_NULL, so the loop below
  // skips it.
  auto section = [&](std::size_t index) {
    Elf64_Shdr s{};
    const std::size_t at = header.e_shoff + index * header.e_shentsize;
    if (at + sizeof s <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the string table that holds its names.
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (std::size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are imports, and local ones are not visible to others. Weak symbols must
      // count, because template instances are emitted as weak and would otherwise leak out
      // unnoticed.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      // st_name is an offset into the string table, where each name ends with a zero byte.
      const std::size_t name = strings.sh_offset + symbol.st_name;
      if (name < bytes.size()) names.insert(bytes.data() + name);
    }
  }
  return names;
}

// Comparing whole sets catches both a lost entry point and an extra exported symbol.
TEST(AppLibrarySymbols, ExportsExactlyTheSixEntryPoints) {
  const std::set<std::string> exported = DefinedDynamicSymbols(ZELVO_TEST_APP_LIBRARY);
  EXPECT_EQ(exported, (std::set<std::string>{"Startup", "Run", "Exit", "Cleanup", "OnCallAPI", "OnResult"}));
}

}  // namespace
