// The settings file conf.ini, read by the command line with QSettings and handed to the core.
#pragma once

#include <cstdint>
#include <string>

namespace lithodex {

struct CliSettings {
  std::string path;            // the conf.ini in use (it may not exist)
  int32_t ansiCodePage = 1252;  // [text] ansi_codepage
  std::string sqlUserName = "SYSDBA";    // [sql] user_name, or LITHODEX_SQL_USER
  std::string sqlPassword = "quillrope";  // [sql] password, or LITHODEX_SQL_PASSWORD
};

// conf.ini beside the executable when one exists there, otherwise
// $XDG_CONFIG_HOME/lithodex/conf.ini (~/.config/lithodex/conf.ini). The environment wins over
// the file for the SQL user name and password.
CliSettings LoadCliSettings(const std::string& executablePath);

}  // namespace lithodex
