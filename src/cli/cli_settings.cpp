/*
 * Finds conf.ini and reads the code page and the SQL login from it, keeping the built-in defaults
 * for anything missing. The environment variables are applied last, so they override the file.
 */
#include "cli/cli_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>

namespace lithodex {

CliSettings LoadCliSettings(const std::string& executablePath) {
  CliSettings s;
  const QFileInfo exe(QString::fromStdString(executablePath));
  QString path = exe.absoluteDir().filePath("conf.ini");
  // With no executable path, or no conf.ini beside it, the XDG location is used. That path is kept
  // even when no file exists there.
  if (executablePath.empty() || !QFileInfo::exists(path)) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + "/.config";
    path = config + "/lithodex/conf.ini";
  }
  s.path = path.toStdString();
  if (QFileInfo::exists(path)) {
    QSettings ini(path, QSettings::IniFormat);
    bool ok = false;
    const int cp = ini.value("text/ansi_codepage").toInt(&ok);
    // A value that is not an integer, or is 0 or below, keeps the default code page.
    if (ok && cp > 0) s.ansiCodePage = cp;
    s.sqlUserName = ini.value("sql/user_name", QString::fromStdString(s.sqlUserName)).toString().toStdString();
    s.sqlPassword = ini.value("sql/password", QString::fromStdString(s.sqlPassword)).toString().toStdString();
  }
  // An empty variable counts as unset.
  if (const char* u = std::getenv("LITHODEX_SQL_USER"); u != nullptr && *u != '\0') s.sqlUserName = u;
  if (const char* p = std::getenv("LITHODEX_SQL_PASSWORD"); p != nullptr && *p != '\0') s.sqlPassword = p;
  return s;
}

}  // namespace lithodex
