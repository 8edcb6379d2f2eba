/*
 * Finds its own executable through /proc/self/exe, or argv[0] if that fails, loads the settings
 * for it, sets the ANSI code page, runs the command and flushes stdout before returning the
 * command's status.
 */
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "cli/cli_commands.h"
#include "cli/cli_settings.h"
#include "reader/codepage.h"

int main(int argc, char** argv) {
  std::error_code ec;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) exe = argc > 0 ? argv[0] : "";
  const lithodex::CliSettings settings = lithodex::LoadCliSettings(exe);
  lithodex::SetAnsiCodePage(settings.ansiCodePage);
  lithodex::CliContext ctx{settings, std::cout, std::cerr};
  const int status = lithodex::RunCli(argc, argv, ctx);
  std::cout.flush();
  return status;
}
