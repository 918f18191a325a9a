#pragma once

#include "widgets/lazytablemodel.h"

namespace SmsCentre {

// The columns of the grids over the log of received SMS (tisipesan): the main window's and the
// viewer's; the date shown as dd/MM/yyyy.
inline QList<LazyTableModel::Column> smsLogColumns()
{
    using namespace Qt::StringLiterals;
    return {{u"No."_s, u"lkno"_s},
            {u"Tanggal"_s, u"tgl"_s, true},
            {u"Jam"_s, u"jam"_s},
            {u"No. HP"_s, u"nohp"_s},
            {u"Isi Pesan"_s, u"pesan"_s}};
}

} // namespace SmsCentre
