// quizdeck-cli: support tool for the client's digests, tokens, packages and
// local data. Each group of subcommands registers itself below.

#include <iostream>

#include "CommandTable.h"

int main(int argc, char** argv) {
  using namespace quizdeck::cli;
  CommandTable table;
  registerCryptoCommands(table);
  registerNetworkCommands(table);
  registerStoreCommands(table);
  return table.dispatch(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
