#ifndef NORVELA_IMPORTEDLISTS_H
#define NORVELA_IMPORTEDLISTS_H

#include <QString>
#include <QStringList>

class Settings;

// The lists of what the payment import has saved, kept as properties of
// the settings record: one entry a line, newest last. Every program that
// saves the record adds to them and keeps what another one added, as far
// as the lists' limits allow.
class ImportedLists
{
public:
    // The payments saved (PaymentFileReader::paymentKey(), 22 characters):
    // at most paymentsLimit of them, the oldest dropped first, or those of
    // the last save when it wrote more.
    static constexpr char paymentsKey[] = "irp/importedPayments";
    static constexpr int paymentsLimit = 4000;
    // Kept by earlier versions, which told a file, not its payments. The
    // content key of each file (PaymentFileReader::contentKey()), a blank
    // and its timestamp, one file a line.
    static constexpr char filesKey[] = "irp/importedFiles";
    // The timestamps (the file's name and a time taken from it) and the
    // digests of the bytes of the files saved by still earlier versions.
    static constexpr char timestampsKey[] = "irp/importedTimestamps";
    static constexpr char contentsKey[] = "irp/importedContents";
    // Of each list of files.
    static constexpr int filesLimit = 1000;

    static bool isList(const QString &key);
    static QStringList entries(const Settings &settings, const QString &key);
    // Adds the entries to the list as the newest, in their order; an entry
    // already listed moves to the end. The oldest go past the list's limit,
    // never an entry of the payments added here: a file larger than the
    // limit is still recognised whole.
    static void add(Settings *settings, const QString &key, const QStringList &entries);
    // What mine added to the list as it was in base: every entry from the
    // first one that base lacks or that comes before one listed ahead of
    // it in base (saved again, so moved to the end).
    static QStringList added(const QStringList &base, const QStringList &mine);
};

#endif
