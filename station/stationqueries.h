#pragma once

#include "common/databaselanguage.h"
#include "common/rolereader.h"
#include "common/sqlstatement.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// How the station's logic reads its database (RoleReader), by the roles student, recapRows,
// dayRows, largestKey, missingSheets, lastSheetDay and statements.
class StationQueries : public RoleReader
{
    Q_OBJECT

public:
    explicit StationQueries(const QString &connectionName, QObject *parent = nullptr);
    ~StationQueries() override;

    // True when the database is on a server (PostgreSQL), false for an SQLite file.
    bool onServer() const;
    // The database's language, read once for the connection. Throws AppError.
    const DatabaseLanguage &language();
    // The marking on a server for day DAY of a month (1..31), one statement prepared for the
    // connection once a day and run by each marking with :noinduk, :bulanthn, :tanggal and :jam.
    // Throws AppError.
    SqlStatement &serverMarking(int day);

    // A new key of an attendance table (tabsenrekap, tabsenharian): its largest kode plus one.
    int nextKey(const QString &table) const;

private:
    std::optional<DatabaseLanguage> m_language;
    std::unique_ptr<SqlStatement> m_serverMarking;
    int m_serverMarkingDay = 0;
};
