#pragma once

#include <QString>
#include <QStringList>

// The program folder ("home") and what lies in it: DBFile/Hadirama.mdb and the Config folder.
// The home is --home DIR, else $HADIRAMA_HOME, else the folder of the running program when the
// program may write there (a build tree, a copied folder); an installed program (its folder not
// writable, or the folder the programs are installed to) uses $XDG_DATA_HOME/hadirama, that is
// ~/.local/share/hadirama, made when it is missing.
namespace Home {

QString resolve(const QStringList &arguments);
// The same with the running program's folder given, for tests.
QString resolve(const QStringList &arguments, const QString &programFolder);
// The same from the --home value a program's parser read (empty when not given).
QString fromOption(const QString &given);
QString fromOption(const QString &given, const QString &programFolder);
// The folder the programs are installed to (/usr/bin for the package): never a home, even for
// root, who may write there.
QString installFolder();
// The home of a user's installed programs: $XDG_DATA_HOME/hadirama (~/.local/share/hadirama).
QString userDataFolder();

QString localDatabaseFile(const QString &home);
QString databaseFolder(const QString &home);
QString configFolder(const QString &home);
QString configFile(const QString &home, const QString &fileName);

// The programs were always shipped with an empty Config folder; make it when it is missing.
// A folder that cannot be made is left for the first settings write to report.
void ensureConfigFolder(const QString &home);

// Called before a GUI application is made. Qt's platform start looks for a display server's socket
// in the user's runtime folder ($XDG_RUNTIME_DIR); a service, a root shell or CI has none set, and Qt
// then warns on every start. Without one, a private folder of the process's own is made in the
// temporary folder and named, so the start is quiet; it is removed when the program ends (nothing
// is left behind). A folder that is set stays.
void provideRuntimeFolder();

} // namespace Home
