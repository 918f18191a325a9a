/*
 * Builds the operator notice shown while SMS go without the school's name; empty unless the
 * sign-off lines mark the school unnamed.
 */
#include "smscentre/schoolnotice.h"

#include "smscentre/smstexts.h"

QString SchoolNotice::unnamed()
{
    return QStringLiteral("Nama sekolah belum diisi; SMS dikirim tanpa nama sekolah "
                          "(hadirama-admin school DATABASE --name \"…\")");
}

QString SchoolNotice::standing(const SignOff &lines)
{
    return lines.schoolUnnamed ? unnamed() : QString();
}
