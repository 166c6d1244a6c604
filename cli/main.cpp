// ruva-cli: capture, decode, dump, export and pulse set-up from a shell.

#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return ruva::cli::RunCli(args, std::cout, std::cerr);
}
