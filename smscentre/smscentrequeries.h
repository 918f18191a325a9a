#pragma once

#include "common/rolereader.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// How the keyword auto-reply reads its database (RoleReader), by the roles currentYear, sender,
// dayRow and recapRow.
class SmsCentreQueries : public RoleReader
{
    Q_OBJECT

public:
    explicit SmsCentreQueries(const QString &connectionName, QObject *parent = nullptr);

    // The current school year (the row kode = 1 of tsthnpelajaran), read afresh; 0 when none is set.
    // Throws AppError.
    int readCurrentYear();
    // The one read last, read now when none was.
    int currentYear();

private:
    std::optional<int> m_currentYear;
};
