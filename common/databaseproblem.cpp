#include "common/databaseproblem.h"

using namespace Qt::StringLiterals;

namespace DatabaseProblem {

QString reason(SqliteConnection::Failure failure)
{
    using F = SqliteConnection::Failure;
    switch (failure) {
    case F::NoPath:
        return u"Lokasi database belum diisi"_s;
    case F::Missing:
        return u"Berkas database tidak ditemukan"_s;
    case F::NotReadable:
        return u"Tidak ada izin membaca berkas database"_s;
    case F::NotWritable:
        return u"Tidak ada izin menulis berkas database atau foldernya"_s;
    case F::NotADatabase:
    case F::NotOurs:
        return u"Berkas ini bukan database Hadirama"_s;
    case F::DiskFull:
        return u"Disk penuh"_s;
    case F::ServerUnreachable:
        return u"Server database tidak menjawab"_s;
    case F::LoginRefused:
        return u"Server database menolak nama pengguna atau kata sandi"_s;
    case F::Locked:
        return u"Database sedang dipakai program lain"_s;
    case F::Moved:
        return u"Berkas database dihapus atau diganti saat dipakai"_s;
    case F::None:
    case F::Other:
        break;
    }
    return u"Database tidak dapat dibuka"_s;
}

QString writeProblem(const QString &engineText)
{
    const SqliteConnection::Failure failure = SqliteConnection::classify(engineText);
    return failure == SqliteConnection::Failure::Other ? u"Database menolak perubahan"_s : reason(failure);
}

} // namespace DatabaseProblem
