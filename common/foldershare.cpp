/*
 * Runs the sharing program found at construction with usershare add arguments for the folder, made
 * absolute and cleaned first.
 */
#include "common/foldershare.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

FolderShare::FolderShare() : m_program(QStandardPaths::findExecutable(u"net"_s)) {}

void FolderShare::share(const QString &folder) const
{
    // With no program found or set, nothing is shared and nothing is reported.
    if (m_program.isEmpty())
        return;
    // net usershare add NAME PATH COMMENT ACL guest_ok=y
    const QStringList arguments{
        u"usershare"_s, u"add"_s,        ShareName,      QDir::cleanPath(QFileInfo(folder).absoluteFilePath()),
        u"Hadirama"_s,  u"Everyone:F"_s, u"guest_ok=y"_s};
    QProcess share;
    share.setProgram(m_program);
    share.setArguments(arguments);
    share.setStandardInputFile(QProcess::nullDevice());
    share.setStandardOutputFile(QProcess::nullDevice());
    share.setStandardErrorFile(QProcess::nullDevice());
    // Detached with every stream on the null device, so its output and exit status are never read.
    share.startDetached();
}
