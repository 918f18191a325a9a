#include "admin/rosterimport.h"

#include "admin/schoolyears.h"
#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QThreadPool>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Student
{
    int kodesiswa = 0;
    QString number;
    QString name;
    QString phone;
    bool hasPhoto = false;
    int lastPeriode = 0; // the latest enrolment, in any year
};

struct Enrolment
{
    int kodeperiode = 0;
    int kodekelas = 0;
};

// What is done for one row of the file.
struct Step
{
    const RosterEntry *entry = nullptr;
    const Student *student = nullptr; // null: a new student
    int kodekelas = 0;                // 0: a class the file adds
    std::optional<Enrolment> enrolment;
    QByteArray photo; // empty: no new photo
    bool details = false;
    bool photoChanged = false;
};

// The photo files of a folder by lower-case student number; .jpg before .jpeg before .png.
QHash<QString, QString> photoFiles(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw AppError(u"the photo folder %1 does not exist"_s.arg(folder));
    QHash<QString, QString> files;
    const QStringList suffixes = {u"jpg"_s, u"jpeg"_s, u"png"_s};
    for (const QString &suffix : suffixes) {
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden)) {
            if (info.suffix().compare(suffix, Qt::CaseInsensitive) == 0 &&
                !files.contains(info.completeBaseName().toCaseFolded()))
                files.insert(info.completeBaseName().toCaseFolded(), info.filePath());
        }
    }
    return files;
}

QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

QString ImportResult::summary() const
{
    return u"%1 new, %2 re-enrolled, %3 updated, %4 moved class, %5 not in the file, %6 unchanged"_s.arg(added)
        .arg(reenrolled)
        .arg(updated)
        .arg(moved)
        .arg(missing)
        .arg(unchanged);
}

RosterImport::RosterImport(QString connectionName) : m_connectionName(std::move(connectionName)) {}

QByteArray RosterImport::photoJpeg(const QString &path, QString *problem)
{
    problem->clear();
    QImageReader reader(path);
    reader.setAutoTransform(true); // phones store portraits turned, with an orientation tag
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // Decoding at the reduced size is much faster for a camera's JPEG than scaling afterwards.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const int height = turned ? stored.width() : stored.height();
        if (height > PhotoHeight) {
            const double f = double(PhotoHeight) / height;
            reader.setScaledSize(QSize(qMax(1, qRound(stored.width() * f)), qMax(1, qRound(stored.height() * f))));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        *problem = reader.errorString();
        return {};
    }
    if (image.height() > PhotoHeight)
        image = image.scaledToHeight(PhotoHeight, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85))
        throw AppError(u"cannot encode a JPEG photo (is the Qt JPEG plugin installed?)"_s);
    return jpeg;
}

ImportResult RosterImport::run(const RosterFile &file, const ImportOptions &options)
{
    ImportResult result;
    result.problems = file.problems;
    if (!result.problems.isEmpty())
        return result;
    if (!SchoolYears::isValidName(options.year))
        throw AppError(u"'%1' is not a school year such as 2026/2027"_s.arg(options.year));
    const QString &c = m_connectionName;
    const QString &at = file.lineWord;

    // Photos are read before the database is locked: decoding a camera's pictures is the slow part,
    // so it is spread over the processor's cores.
    std::vector<QByteArray> photos(size_t(file.entries.size()));
    std::vector<QString> photoNotes(size_t(file.entries.size()));
    if (!options.photoFolder.isEmpty()) {
        const QHash<QString, QString> files = photoFiles(options.photoFolder);
        QMutex failureLock;
        QString failure;
        QThreadPool pool;
        for (size_t i = 0; i < photos.size(); ++i) {
            const RosterEntry &e = file.entries.at(qsizetype(i));
            const QString path = files.value(e.number.toCaseFolded());
            if (path.isEmpty()) {
                photoNotes[i] = u"no photo %1.jpg, .jpeg or .png"_s.arg(e.number);
                continue;
            }
            pool.start([&, i, path] {
                try {
                    QString problem;
                    photos[i] = photoJpeg(path, &problem);
                    if (!problem.isEmpty())
                        photoNotes[i] = u"photo %1 cannot be read (%2)"_s.arg(QDir::toNativeSeparators(path), problem);
                } catch (const AppError &e) {
                    const QMutexLocker locked(&failureLock);
                    failure = e.message();
                }
            });
        }
        pool.waitForDone();
        if (!failure.isEmpty())
            throw AppError(failure);
    }

    std::unique_ptr<WriteTransaction> transaction;
    if (!options.dryRun)
        transaction = std::make_unique<WriteTransaction>(c);

    const std::optional<int> year = SchoolYears::find(c, options.year);

    QHash<QString, int> classes; // case-folded name -> kodekelas
    QHash<int, QString> classNames;
    {
        QSqlQuery q = SqlStatement::run(c, u"SELECT kodekelas, namakelas FROM tkelas"_s);
        while (q.next()) {
            classes.insert(q.value(1).toString().toCaseFolded(), q.value(0).toInt());
            classNames.insert(q.value(0).toInt(), q.value(1).toString());
        }
    }

    QList<Student> students;
    QHash<QString, QList<qsizetype>> byNumber; // case-folded noinduk -> students
    {
        QSqlQuery q =
            SqlStatement::run(c, u"SELECT s.kodesiswa, s.noinduk, s.nama, s.hpsms, s.photo_masuk IS NOT NULL, "
                                 "(SELECT max(p.kodeperiode) FROM tperiode p WHERE p.kodesiswa = s.kodesiswa) "
                                 "FROM tsiswa s ORDER BY s.kodesiswa"_s);
        while (q.next()) {
            students.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                             q.value(4).toBool(), q.value(5).toInt()});
            byNumber[students.constLast().number.toCaseFolded()].append(students.size() - 1);
        }
    }

    QHash<int, Enrolment> enrolled; // kodesiswa -> enrolment in the year
    if (year) {
        QSqlQuery q = SqlStatement::run(
            c, u"SELECT kodesiswa, kodeperiode, kodekelas FROM tperiode WHERE kodethnpelajaran = :tahun"_s,
            {{u"tahun"_s, *year}});
        while (q.next())
            enrolled.insert(q.value(0).toInt(), {q.value(1).toInt(), q.value(2).toInt()});
    }

    SqlStatement storedPhoto(c, u"SELECT photo_masuk FROM tsiswa WHERE kodesiswa = :kode"_s);
    QList<Step> steps;
    QSet<int> inFile;
    for (qsizetype i = 0; i < file.entries.size(); ++i) {
        const RosterEntry &e = file.entries.at(i);
        Step step;
        step.entry = &e;
        step.photo = photos[size_t(i)];
        step.kodekelas = classes.value(e.className.toCaseFolded(), 0);

        // The student with this number: the one enrolled in the year, else the latest enrolled.
        const QList<qsizetype> candidates = byNumber.value(e.number.toCaseFolded());
        QList<const Student *> inYear;
        for (const qsizetype index : candidates) {
            const Student &s = students.at(index);
            if (enrolled.contains(s.kodesiswa))
                inYear << &s;
            if (!step.student || s.lastPeriode > step.student->lastPeriode)
                step.student = &s;
        }
        if (inYear.size() > 1) {
            result.problems.append({e.line, u"student number %1 belongs to %2 students enrolled in %3 in the "
                                            "database; only one may keep it"_s.arg(e.number)
                                                .arg(inYear.size())
                                                .arg(options.year)});
            continue;
        }
        if (inYear.size() == 1)
            step.student = inYear.constFirst();

        QStringList changes;
        if (step.student) {
            const Student &s = *step.student;
            inFile.insert(s.kodesiswa);
            step.enrolment = enrolled.contains(s.kodesiswa) ? std::optional(enrolled.value(s.kodesiswa)) : std::nullopt;
            if (s.name != e.name)
                changes << u"name '%1' -> '%2'"_s.arg(s.name, e.name);
            if (file.hasPhoneColumn && s.phone != e.phone)
                changes << u"phone %1 -> %2"_s.arg(s.phone.isEmpty() ? u"none"_s : s.phone,
                                                   e.phone.isEmpty() ? u"none"_s : e.phone);
            step.details = !changes.isEmpty();
            if (!step.photo.isEmpty()) {
                step.photoChanged = !s.hasPhoto;
                if (s.hasPhoto) {
                    QSqlQuery &q = storedPhoto.exec({{u"kode"_s, s.kodesiswa}});
                    step.photoChanged = q.next() && q.value(0).toByteArray() != step.photo;
                    q.finish();
                }
                if (step.photoChanged)
                    changes << (s.hasPhoto ? u"photo replaced"_s : u"photo added"_s);
            }
        }

        const QString who = u"%1 %2 (%3)"_s.arg(at).arg(e.line).arg(e.number);
        if (!step.student) {
            ++result.added;
        } else {
            if (!step.enrolment)
                ++result.reenrolled;
            if (!changes.isEmpty()) {
                ++result.updated;
                result.notes << u"%1: %2"_s.arg(who, changes.join(u", "_s));
            }
            if (step.enrolment && step.enrolment->kodekelas != step.kodekelas) {
                ++result.moved;
                result.notes << u"%1: %2 moves from %3 to %4"_s.arg(
                    who, e.name, classNames.value(step.enrolment->kodekelas), e.className);
            } else if (step.enrolment && changes.isEmpty()) {
                ++result.unchanged;
            }
        }
        // a warning, not a refusal: the school may know better, but a parent behind it gets no SMS
        if (!e.phone.isEmpty() && !ValueForms::looksLikeMobile(e.phone))
            result.warnings << u"%1: the phone %2 cannot be a mobile number (9 to 13 digits after the 0); "
                               "imported as it is"_s.arg(who, e.phone);
        if (!photoNotes[size_t(i)].isEmpty())
            result.notes << u"%1: %2; %3"_s.arg(who, photoNotes[size_t(i)],
                                                step.student && step.student->hasPhoto ? u"keeps the photo it has"_s
                                                                                       : u"imported without a photo"_s);
        if (!step.photo.isEmpty() && (!step.student || step.photoChanged))
            ++result.photos;
        steps.append(step);
    }
    if (!result.problems.isEmpty())
        return result;

    // Students of the year the file leaves out stay, and are named.
    if (year) {
        QSqlQuery q = SqlStatement::run(c,
                                        u"SELECT s.kodesiswa, s.noinduk, s.nama, k.namakelas FROM tperiode p "
                                        "JOIN tsiswa s ON s.kodesiswa = p.kodesiswa "
                                        "JOIN tkelas k ON k.kodekelas = p.kodekelas "
                                        "WHERE p.kodethnpelajaran = :tahun ORDER BY k.namakelas, s.nama"_s,
                                        {{u"tahun"_s, *year}});
        while (q.next()) {
            if (inFile.contains(q.value(0).toInt()))
                continue;
            ++result.missing;
            result.notes << u"not in the file: %1 %2 (%3), kept"_s.arg(q.value(1).toString(), q.value(2).toString(),
                                                                       q.value(3).toString());
        }
    }
    result.newYear = !year;
    for (const Step &step : std::as_const(steps)) {
        if (step.kodekelas == 0 && !result.newClasses.contains(step.entry->className, Qt::CaseInsensitive))
            result.newClasses << step.entry->className;
    }
    result.madeCurrent = !SchoolYears::current(c).has_value();
    if (options.dryRun)
        return result;

    const int yearKode = SchoolYears::findOrCreate(c, options.year);
    SqlStatement addClass(c, u"INSERT INTO tkelas (namakelas) VALUES (:nama) RETURNING kodekelas"_s);
    for (const QString &name : std::as_const(result.newClasses))
        classes.insert(name.toCaseFolded(), addClass.execScalar({{u"nama"_s, name}}).toInt());

    SqlStatement addStudent(
        c, u"INSERT INTO tsiswa (noinduk, nama, hpsms, photo_masuk) VALUES (:noinduk, :nama, :hpsms, :photo) "
           "RETURNING kodesiswa"_s);
    SqlStatement enrol(c, u"INSERT INTO tperiode (kodesiswa, kodekelas, kodethnpelajaran) "
                          "VALUES (:kodesiswa, :kelas, :tahun)"_s);
    SqlStatement move(c, u"UPDATE tperiode SET kodekelas = :kelas WHERE kodeperiode = :kode"_s);
    SqlStatement setDetails(c, file.hasPhoneColumn
                                   ? u"UPDATE tsiswa SET nama = :nama, hpsms = :hpsms WHERE kodesiswa = :kode"_s
                                   : u"UPDATE tsiswa SET nama = :nama WHERE kodesiswa = :kode"_s);
    SqlStatement setPhoto(c, u"UPDATE tsiswa SET photo_masuk = :photo WHERE kodesiswa = :kode"_s);
    for (const Step &step : std::as_const(steps)) {
        const RosterEntry &e = *step.entry;
        const int kelas = classes.value(e.className.toCaseFolded());
        int kodesiswa = 0;
        if (!step.student) {
            kodesiswa = addStudent
                            .execScalar({{u"noinduk"_s, e.number},
                                         {u"nama"_s, e.name},
                                         {u"hpsms"_s, nullable(e.phone)},
                                         {u"photo"_s, step.photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                                           : QVariant(step.photo)}})
                            .toInt();
        } else {
            kodesiswa = step.student->kodesiswa;
            QVariantMap values = {{u"kode"_s, kodesiswa}, {u"nama"_s, e.name}};
            if (file.hasPhoneColumn)
                values.insert(u"hpsms"_s, nullable(e.phone));
            if (step.details)
                setDetails.exec(values);
            if (step.photoChanged)
                setPhoto.exec({{u"kode"_s, kodesiswa}, {u"photo"_s, step.photo}});
        }
        if (!step.enrolment)
            enrol.exec({{u"kodesiswa"_s, kodesiswa}, {u"kelas"_s, kelas}, {u"tahun"_s, yearKode}});
        else if (step.enrolment->kodekelas != kelas)
            move.exec({{u"kelas"_s, kelas}, {u"kode"_s, step.enrolment->kodeperiode}});
    }
    if (result.madeCurrent)
        SqlStatement::run(c, u"INSERT INTO tsthnpelajaran (kode, kodethnpelajaran) VALUES (1, :tahun)"_s,
                          {{u"tahun"_s, yearKode}});
    transaction->commit();
    result.written = true;
    DatabaseConnection::refreshStatistics(c, {u"tsiswa"_s, u"tperiode"_s, u"tkelas"_s});
    return result;
}
