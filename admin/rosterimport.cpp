/*
 * Imports a roster that has already been read from a file into the school database. `run` first
 * returns the file's own problems untouched, then decodes the photos in parallel before any
 * database work. It then loads the school's classes, students and the year's enrolments into a
 * `School`, turns each roster row into a `Step`, and collects counts and notes into the
 * `ImportResult`. A dry run stops there and writes nothing; otherwise `write` applies the steps
 * and leavers are recorded, all inside one write transaction. Steps point into `file.entries` and
 * `school.students`, so both must stay unchanged and alive until writing is done.
 */
#include "admin/rosterimport.h"

#include "admin/schoolroll.h"
#include "admin/schoolyears.h"
#include "admin/studentphoto.h"
#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"
#include "common/valueforms.h"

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

// A `tsiswa` row as `loadSchool` reads it; `hasPhoto` comes from `photo_masuk IS NOT NULL`, and
// `lastPeriode` is 0 for a student never enrolled, since a NULL max reads as 0.
struct Student
{
    int kodesiswa = 0;
    QString number;
    QString name;
    QString phone;
    QString nisn;
    QString gender;
    bool hasPhoto = false;
    int lastPeriode = 0; // the latest enrolment, in any year
};

// A `tperiode` row of the chosen year: `kodeperiode` is what a class move or a leave record
// updates.
struct Enrolment
{
    int kodeperiode = 0;
    int kodekelas = 0;
};

// What is done for one row of the file.
struct Step
{
    // Points into `file.entries`, and `student` into `school.students`; neither list may be
    // changed while steps are in use.
    const RosterEntry *entry = nullptr;
    const Student *student = nullptr; // null: a new student
    // Stays 0 for a class name not in `tkelas`; `run` gathers those names into `newClasses`, and
    // `write` looks the class up again after inserting them.
    int kodekelas = 0;                // 0: a class the file adds
    // Empty for a new student or one not enrolled in the year; `write` then inserts a `tperiode`
    // row instead of moving one.
    std::optional<Enrolment> enrolment;
    QByteArray photo; // empty: no new photo
    // True only when name, phone, NISN or JK differ; a changed photo alone does not set it, so the
    // details update is skipped.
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
    // The outer loop over suffixes gives the priority: a base name found as .jpg is never replaced
    // by a later .jpeg or .png. For example, with `1234.JPG` and `1234.png`, the JPG is kept. The
    // key is the complete base name case-folded, so `A1.b.jpg` is keyed `a1.b`.
    for (const QString &suffix : suffixes) {
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden)) {
            if (info.suffix().compare(suffix, Qt::CaseInsensitive) == 0 &&
                !files.contains(info.completeBaseName().toCaseFolded()))
                files.insert(info.completeBaseName().toCaseFolded(), info.filePath());
        }
    }
    return files;
}

// An empty text becomes a typed null, so the column is written as NULL rather than as an empty
// string.
QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

// Only six counters are in the summary; photos, leavers, notes and warnings are reported elsewhere
// in the result.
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
    // Cleared first, so an empty problem after the call means the image was decoded.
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
    // Catches images whose size was unknown before reading, or that rounding left above
    // `PhotoHeight`.
    if (image.height() > PhotoHeight)
        image = image.scaledToHeight(PhotoHeight, Qt::SmoothTransformation);
    // The image is painted onto a white RGB canvas, so transparent areas come out white in the
    // encoded photo.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    return StudentPhoto::encode(image);
}

namespace {

// The photos of the file's rows, decoded, and what keeps a row from its photo.
struct Photos
{
    // Both are indexed like `file.entries`. An empty `jpeg` with a note means the row gets no new
    // photo; with no folder both stay empty.
    std::vector<QByteArray> jpeg;
    std::vector<QString> notes;
};

// Photos are read before the database is locked: decoding a camera's pictures is the slow part,
// so it is spread over the processor's cores.
Photos decodePhotos(const RosterFile &file, const QString &folder)
{
    // Sized up front so each task writes only its own slot and needs no lock; only `failure` is
    // shared.
    Photos photos{std::vector<QByteArray>(size_t(file.entries.size())),
                  std::vector<QString>(size_t(file.entries.size()))};
    if (folder.isEmpty())
        return photos;
    const QHash<QString, QString> files = photoFiles(folder);
    QMutex failureLock;
    QString failure;
    QThreadPool pool;
    for (size_t i = 0; i < photos.jpeg.size(); ++i) {
        const RosterEntry &e = file.entries.at(qsizetype(i));
        // Looked up case-folded, matching the keys `photoFiles` builds, so `ab12.JPG` serves
        // number `AB12`.
        const QString path = files.value(e.number.toCaseFolded());
        if (path.isEmpty()) {
            photos.notes[i] = u"no photo %1.jpg, .jpeg or .png"_s.arg(e.number);
            continue;
        }
        // `photos`, `failure` and the lock are captured by reference, while `i` and `path` are
        // copied. This holds because `waitForDone` returns only after every task has finished.
        pool.start([&, i, path] {
            try {
                QString problem;
                photos.jpeg[i] = RosterImport::photoJpeg(path, &problem);
                if (!problem.isEmpty())
                    photos.notes[i] = u"photo %1 cannot be read (%2)"_s.arg(QDir::toNativeSeparators(path), problem);
            } catch (const AppError &e) {
                const QMutexLocker locked(&failureLock);
                failure = e.message();
            }
        });
    }
    pool.waitForDone();
    if (!failure.isEmpty())
        throw AppError(failure);
    return photos;
}

// What the database holds of the school: its classes, its students and who is enrolled in the year.
struct School
{
    // Empty when the year name is not in the database; `enrolled` then stays empty and `run`
    // reports a new year.
    std::optional<int> year;
    QHash<QString, int> classes; // case-folded name -> kodekelas
    QHash<int, QString> classNames;
    QList<Student> students;
    // A list, because the database may hold several students with the same number.
    QHash<QString, QList<qsizetype>> byNumber; // case-folded noinduk -> students
    QHash<int, Enrolment> enrolled;            // kodesiswa -> enrolment in the year
};

// When not a dry run this runs inside the write transaction, so the plan sees the same data that
// is then written.
School loadSchool(const QString &c, const QString &yearName)
{
    School school;
    school.year = SchoolYears::find(c, yearName);
    QSqlQuery classes = SqlStatement::run(c, u"SELECT kodekelas, namakelas FROM tkelas"_s);
    while (classes.next()) {
        school.classes.insert(classes.value(1).toString().toCaseFolded(), classes.value(0).toInt());
        school.classNames.insert(classes.value(0).toInt(), classes.value(1).toString());
    }
    QSqlQuery q = SqlStatement::run(c, u"SELECT s.kodesiswa, s.noinduk, s.nama, s.hpsms, s.nisn, s.jk, "
                                       "s.photo_masuk IS NOT NULL, "
                                       "(SELECT max(p.kodeperiode) FROM tperiode p WHERE p.kodesiswa = s.kodesiswa) "
                                       "FROM tsiswa s ORDER BY s.kodesiswa"_s);
    while (q.next()) {
        school.students.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                q.value(4).toString(), q.value(5).toString(), q.value(6).toBool(), q.value(7).toInt()});
        // The index of the student just appended, filed under its case-folded number.
        school.byNumber[school.students.constLast().number.toCaseFolded()].append(school.students.size() - 1);
    }
    if (school.year) {
        QSqlQuery e = SqlStatement::run(
            c, u"SELECT kodesiswa, kodeperiode, kodekelas FROM tperiode WHERE kodethnpelajaran = :tahun"_s,
            {{u"tahun"_s, *school.year}});
        while (e.next())
            school.enrolled.insert(e.value(0).toInt(), {e.value(1).toInt(), e.value(2).toInt()});
    }
    return school;
}

// The student with the row's number: the one enrolled in the year, else the latest enrolled.
// Returns how many with the number are enrolled in the year: more than one is a problem of the
// database.
qsizetype findStudent(const School &school, const RosterEntry &e, Step *step)
{
    // Starts with `step->student` null, as a fresh `Step` has it. The student with the highest
    // `lastPeriode` is chosen, the first one winning a tie. For example, number 12 held by A
    // (`lastPeriode` 50, not in the year) and B (40, enrolled) picks A here, then B below.
    QList<const Student *> inYear;
    for (const qsizetype index : school.byNumber.value(e.number.toCaseFolded())) {
        const Student &s = school.students.at(index);
        if (school.enrolled.contains(s.kodesiswa))
            inYear << &s;
        if (!step->student || s.lastPeriode > step->student->lastPeriode)
            step->student = &s;
    }
    // Exactly one student enrolled in the year overrides the latest one; two or more are returned
    // as the count and left for `plan` to refuse.
    if (inYear.size() == 1)
        step->student = inYear.constFirst();
    return inYear.size();
}

// What the row changes of a student the database knows, in the operator's words.
QStringList changesOf(const RosterFile &file, const RosterEntry &e, Step *step, SqlStatement &storedPhoto)
{
    QStringList changes;
    // Requires a known student; `plan` calls this only when `findStudent` found one.
    const Student &s = *step->student;
    if (s.name != e.name)
        changes << u"name '%1' -> '%2'"_s.arg(s.name, e.name);
    // An empty phone in the file against a stored one counts as a change to "none", and `write`
    // stores NULL for it.
    if (file.hasPhoneColumn && s.phone != e.phone)
        changes << u"phone %1 -> %2"_s.arg(s.phone.isEmpty() ? u"none"_s : s.phone,
                                           e.phone.isEmpty() ? u"none"_s : e.phone);
    if (file.hasNisnColumn && s.nisn != e.nisn)
        changes << u"NISN %1 -> %2"_s.arg(s.nisn.isEmpty() ? u"none"_s : s.nisn, e.nisn.isEmpty() ? u"none"_s : e.nisn);
    // An empty JK in the file is never a change, matching the `coalesce` that keeps the stored
    // value in `write`.
    if (file.hasGenderColumn && !e.gender.isEmpty() && s.gender != e.gender)
        changes << u"JK %1 -> %2"_s.arg(s.gender.isEmpty() ? u"none"_s : s.gender, e.gender);
    // Set before the photo is looked at, so `details` reflects the text columns only.
    step->details = !changes.isEmpty();
    if (!step->photo.isEmpty()) {
        step->photoChanged = !s.hasPhoto;
        if (s.hasPhoto) {
            // The stored photo is fetched only when one exists and is compared byte for byte with
            // the new encoding; identical bytes, or no row returned, leave `photoChanged` false.
            QSqlQuery &q = storedPhoto.exec({{u"kode"_s, s.kodesiswa}});
            step->photoChanged = q.next() && q.value(0).toByteArray() != step->photo;
            // Frees the result so the same prepared statement can be executed for the next row.
            q.finish();
        }
        if (step->photoChanged)
            changes << (s.hasPhoto ? u"photo replaced"_s : u"photo added"_s);
    }
    return changes;
}

// Counts the row in the result and says what it does.
void account(const School &school, const RosterEntry &e, const Step &step, const QStringList &changes,
             const QString &who, const QString &photoNote, ImportResult *result)
{
    if (!step.student) {
        ++result->added;
    } else {
        // A known student with no enrolment in the year counts as re-enrolled, and may also count
        // as updated.
        if (!step.enrolment)
            ++result->reenrolled;
        if (!changes.isEmpty()) {
            ++result->updated;
            result->notes << u"%1: %2"_s.arg(who, changes.join(u", "_s));
        }
        // `step.kodekelas` is 0 for a class the file adds, so moving into a new class counts as a
        // move. A student can be counted both updated and moved, while unchanged needs the same
        // class and no changes.
        if (step.enrolment && step.enrolment->kodekelas != step.kodekelas) {
            ++result->moved;
            result->notes << u"%1: %2 moves from %3 to %4"_s.arg(
                who, e.name, school.classNames.value(step.enrolment->kodekelas), e.className);
        } else if (step.enrolment && changes.isEmpty()) {
            ++result->unchanged;
        }
    }
    // a warning, not a refusal: the school may know better, but a parent behind it gets no SMS
    if (const QString why = ValueForms::notMobileBecause(e.phone); !e.phone.isEmpty() && !why.isEmpty())
        result->warnings << u"%1: the phone %2 %3; imported as it is, but no SMS reaches it"_s.arg(who, e.phone, why);
    if (!photoNote.isEmpty())
        result->notes << u"%1: %2; %3"_s.arg(who, photoNote,
                                             step.student && step.student->hasPhoto ? u"keeps the photo it has"_s
                                                                                    : u"imported without a photo"_s);
    // Counts photos that will be written: a new student with one, or a known student whose photo
    // differs.
    if (!step.photo.isEmpty() && (!step.student || step.photoChanged))
        ++result->photos;
}

// What is done for each row; rows the database cannot take are problems of the result.
QList<Step> plan(const QString &c, const RosterFile &file, const Photos &photos, const School &school,
                 const QString &yearName, QSet<int> *inFile, ImportResult *result)
{
    // Prepared once and reused by `changesOf` for every row.
    SqlStatement storedPhoto(c, u"SELECT photo_masuk FROM tsiswa WHERE kodesiswa = :kode"_s);
    QList<Step> steps;
    for (qsizetype i = 0; i < file.entries.size(); ++i) {
        const RosterEntry &e = file.entries.at(i);
        Step step;
        step.entry = &e;
        step.photo = photos.jpeg[size_t(i)];
        step.kodekelas = school.classes.value(e.className.toCaseFolded(), 0);
        // A row whose number belongs to more than one enrolled student gets no step; `run` then
        // stops before writing anything.
        if (const qsizetype enrolled = findStudent(school, e, &step); enrolled > 1) {
            result->problems.append({e.line,
                                     u"student number %1 belongs to %2 students enrolled in %3 in the "
                                     "database; only one may keep it"_s.arg(e.number)
                                         .arg(enrolled)
                                         .arg(yearName),
                                     e.sheet});
            continue;
        }
        QStringList changes;
        if (step.student) {
            // Marks the student as present, so `listMissing` does not name them.
            inFile->insert(step.student->kodesiswa);
            const auto enrolment = school.enrolled.constFind(step.student->kodesiswa);
            step.enrolment = enrolment != school.enrolled.cend() ? std::optional(*enrolment) : std::nullopt;
            changes = changesOf(file, e, &step, storedPhoto);
        }
        const QString who = u"%1 (%2)"_s.arg(file.where(e.sheet, e.line), e.number);
        account(school, e, step, changes, who, photos.notes[size_t(i)], result);
        steps.append(step);
    }
    return steps;
}

// Students of the year on the roll whom the file leaves out stay, and are named; with
// missingLeft they are recorded as leaving on that day. A student the file names without a class
// yet is in the file.
QList<int> listMissing(const QString &c, int year, const QSet<int> &inFile, const RosterFile &file,
                       const ImportOptions &options, ImportResult *result)
{
    // Numbers of students the file lists without a class count as in the file, although they have
    // no step.
    QSet<QString> unplaced;
    for (const RosterEntry &e : file.unplaced)
        unplaced.insert(e.number.toCaseFolded());
    // The year's enrolments without a leave date: the LEFT JOIN keeps rows with no `tmutasi` row
    // as well as those whose `keluar` is NULL.
    QSqlQuery q = SqlStatement::run(
        c,
        u"SELECT s.kodesiswa, s.noinduk, s.nama, k.namakelas, p.kodeperiode FROM tperiode p "
        "JOIN tsiswa s ON s.kodesiswa = p.kodesiswa "
        "JOIN tkelas k ON k.kodekelas = p.kodekelas LEFT JOIN tmutasi m ON m.kodeperiode = p.kodeperiode "
        "WHERE p.kodethnpelajaran = :tahun AND m.keluar IS NULL ORDER BY k.namakelas, "
        "s.nama"_s,
        {{u"tahun"_s, year}});
    QList<int> leaving;
    while (q.next()) {
        if (inFile.contains(q.value(0).toInt()) || unplaced.contains(q.value(1).toString().toCaseFolded()))
            continue;
        ++result->missing;
        // With a valid leave date the enrolment is collected, and `run` records it with
        // `SchoolRoll::leave` after `write`; in a dry run it is only described.
        if (options.missingLeft.isValid()) {
            ++result->left;
            leaving << q.value(4).toInt();
            result->notes << u"not in the file: %1 %2 (%3), %4 the school on %5"_s.arg(
                q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                options.dryRun ? u"would leave"_s : u"left"_s, options.missingLeft.toString(Qt::ISODate));
        } else {
            result->notes << u"not in the file: %1 %2 (%3), kept"_s.arg(q.value(1).toString(), q.value(2).toString(),
                                                                        q.value(3).toString());
        }
    }
    return leaving;
}

// Writes the plan: the year, the new classes, the new and changed students, their enrolments.
void write(const QString &c, const RosterFile &file, const QList<Step> &steps, School &school,
           const ImportOptions &options, const ImportResult &result)
{
    // Creates the year when `loadSchool` found none.
    const int yearKode = SchoolYears::findOrCreate(c, options.year);
    SqlStatement addClass(c, u"INSERT INTO tkelas (namakelas) VALUES (:nama) RETURNING kodekelas"_s);
    // New classes are inserted and added to `school.classes`, which is why `school` is not const:
    // the loop below finds their codes there.
    for (const QString &name : result.newClasses)
        school.classes.insert(name.toCaseFolded(), addClass.execScalar({{u"nama"_s, name}}).toInt());

    SqlStatement addStudent(c, u"INSERT INTO tsiswa (noinduk, nama, hpsms, nisn, jk, photo_masuk) VALUES (:noinduk, "
                               ":nama, :hpsms, :nisn, :jk, :photo) RETURNING kodesiswa"_s);
    SqlStatement enrol(c, u"INSERT INTO tperiode (kodesiswa, kodekelas, kodethnpelajaran) "
                          "VALUES (:kodesiswa, :kelas, :tahun) RETURNING kodeperiode"_s);
    SqlStatement join(c, u"INSERT INTO tmutasi (kodeperiode, masuk) VALUES (:p, :masuk)"_s);
    // a year whose attendance has begun: a student new to it joins today, and is not absent before
    const bool begun = options.today.isValid() &&
                       SqlStatement::scalar(c,
                                            u"SELECT 1 FROM tabsenharian h JOIN tperiode p ON p.kodeperiode = "
                                            "h.kodeperiode WHERE p.kodethnpelajaran = :y LIMIT 1"_s,
                                            {{u"y"_s, yearKode}})
                           .isValid();

    SqlStatement move(c, u"UPDATE tperiode SET kodekelas = :kelas WHERE kodeperiode = :kode"_s);
    // the columns the file has; those it has not stay as they are
    QString detailColumns = u"nama = :nama"_s;
    if (file.hasPhoneColumn)
        detailColumns += u", hpsms = :hpsms"_s;
    if (file.hasNisnColumn)
        detailColumns += u", nisn = :nisn"_s;
    if (file.hasGenderColumn)
        detailColumns += u", jk = coalesce(:jk, jk)"_s;
    SqlStatement setDetails(c, u"UPDATE tsiswa SET %1 WHERE kodesiswa = :kode"_s.arg(detailColumns));
    SqlStatement setPhoto(c, u"UPDATE tsiswa SET photo_masuk = :photo WHERE kodesiswa = :kode"_s);
    for (const Step &step : steps) {
        const RosterEntry &e = *step.entry;
        // Taken from `school.classes` after the new classes were added, since `step.kodekelas` is
        // still 0 for those.
        const int kelas = school.classes.value(e.className.toCaseFolded());
        int kodesiswa = 0;
        if (!step.student) {
            kodesiswa = addStudent
                            .execScalar({{u"noinduk"_s, e.number},
                                         {u"nama"_s, e.name},
                                         {u"hpsms"_s, nullable(e.phone)},
                                         {u"nisn"_s, nullable(e.nisn)},
                                         {u"jk"_s, nullable(e.gender)},
                                         {u"photo"_s, step.photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                                           : QVariant(step.photo)}})
                            .toInt();
        } else {
            kodesiswa = step.student->kodesiswa;
            QVariantMap values = {{u"kode"_s, kodesiswa}, {u"nama"_s, e.name}};
            if (file.hasPhoneColumn)
                values.insert(u"hpsms"_s, nullable(e.phone));
            if (file.hasNisnColumn)
                values.insert(u"nisn"_s, nullable(e.nisn));
            if (file.hasGenderColumn)
                values.insert(u"jk"_s, nullable(e.gender));
            if (step.details)
                setDetails.exec(values);
            if (step.photoChanged)
                setPhoto.exec({{u"kode"_s, kodesiswa}, {u"photo"_s, step.photo}});
        }
        // A new or re-enrolled student gets a `tperiode` row in the year; an enrolled one is moved
        // only when the class differs.
        if (!step.enrolment) {
            const QVariant kodeperiode =
                enrol.execScalar({{u"kodesiswa"_s, kodesiswa}, {u"kelas"_s, kelas}, {u"tahun"_s, yearKode}});
            if (begun)
                join.exec({{u"p"_s, kodeperiode}, {u"masuk"_s, options.today.toString(Qt::ISODate)}});
        } else if (step.enrolment->kodekelas != kelas) {
            move.exec({{u"kelas"_s, kelas}, {u"kode"_s, step.enrolment->kodeperiode}});
        }
    }
    // `madeCurrent` was decided in `run` before writing: with no current year, this one becomes
    // current under key 1.
    if (result.madeCurrent)
        SqlStatement::run(c, u"INSERT INTO tsthnpelajaran (kode, kodethnpelajaran) VALUES (1, :tahun)"_s,
                          {{u"tahun"_s, yearKode}});
}

} // namespace

ImportResult RosterImport::run(const RosterFile &file, const ImportOptions &options)
{
    ImportResult result;
    // Problems found in the file are returned before the database is touched.
    result.problems = file.problems;
    if (!result.problems.isEmpty())
        return result;
    if (!SchoolYears::isValidName(options.year))
        throw AppError(u"'%1' is not a school year such as 2026/2027"_s.arg(options.year));
    const QString &c = m_connectionName;
    // Decoded before the transaction opens, so the slow part holds no lock; a missing folder
    // throws here.
    const Photos photos = decodePhotos(file, options.photoFolder);

    // A dry run opens no transaction and only reads.
    std::unique_ptr<WriteTransaction> transaction;
    if (!options.dryRun)
        transaction = std::make_unique<WriteTransaction>(c);
    School school = loadSchool(c, options.year);
    QSet<int> inFile;
    const QList<Step> steps = plan(c, file, photos, school, options.year, &inFile, &result);
    // Refused rows end the import before anything is written, and the transaction is not
    // committed.
    if (!result.problems.isEmpty())
        return result;
    QList<int> leaving;
    if (school.year)
        leaving = listMissing(c, *school.year, inFile, file, options, &result);
    result.newYear = !school.year;
    for (const Step &step : steps) {
        // Each class name is added once, ignoring case, in the spelling of its first row.
        if (step.kodekelas == 0 && !result.newClasses.contains(step.entry->className, Qt::CaseInsensitive))
            result.newClasses << step.entry->className;
    }
    result.madeCurrent = !SchoolYears::current(c).has_value();
    if (options.dryRun)
        return result;
    write(c, file, steps, school, options, result);
    // Leavers are recorded after the enrolments are written, in the same transaction.
    for (const int kodeperiode : std::as_const(leaving)) {
        SchoolRoll::Student student;
        student.kodeperiode = kodeperiode;
        SchoolRoll::leave(c, student, options.missingLeft, u"tidak ada di daftar impor"_s, options.today);
    }
    transaction->commit();
    result.written = true;
    // The three tables the import writes to.
    DatabaseConnection::refreshStatistics(c, {u"tsiswa"_s, u"tperiode"_s, u"tkelas"_s});
    return result;
}
