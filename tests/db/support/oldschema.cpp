/*
 * Builds the CREATE statements of a company database as an older program version had it, for
 * either backend, and the INSERT text for filling such a database. statements() passes each table
 * through table(), which puts an id key first and keeps only the columns whose since version is at
 * most the version asked for. On PostgreSQL it then adds one sequence per table, followed by the
 * settings table and the indexes. insert() relies on those sequences: on PostgreSQL it takes the
 * id from nextval of a sequence named table_id_seq, so the names passed to add() must follow that
 * pattern.
 */
#include "oldschema.h"

namespace OldSchema {

namespace {

// One column of an old table. since is the first version that had the column. The type text is
// kept per backend because some types differ, for example vat_excluded is an integer on SQLite and
// a boolean on PostgreSQL.
struct Column
{
    const char *name;
    int since;
    const char *sqliteType;
    const char *postgreSQLType;
};

// Builds one CREATE TABLE: the id column, then the listed columns in list order whose since is at
// most version, then the constraints. Example: with version 5 the product table gets id, number,
// name, unit_code, amount, vat_rate and vat_excluded (since 4), but not category (since 6).
QString table(bool postgreSQL, int version, const char *name, std::initializer_list<Column> columns,
              const char *constraints = nullptr)
{
    QStringList parts;
    // On SQLite an integer primary key takes a new value when an insert gives NULL, which insert()
    // does, and AUTOINCREMENT keeps the ids of deleted rows from being used again. On PostgreSQL
    // the id has no default, so every insert must supply one, and insert() takes it from the
    // table's sequence.
    parts.append(postgreSQL ? QStringLiteral("id integer PRIMARY KEY NOT NULL")
                            : QStringLiteral("id integer PRIMARY KEY AUTOINCREMENT NOT NULL"));
    for (const Column &column : columns) {
        // Column order in the table follows the list, not the version, so a later column can sit
        // before an earlier one (customer's contact, from version 3, comes before vat_number, from
        // version 2).
        if (version >= column.since) {
            parts.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(column.name),
                                                     QString::fromLatin1(postgreSQL ? column.postgreSQLType
                                                                                    : column.sqliteType)));
        }
    }
    // Table constraints such as foreign keys come after all columns; null means the table has
    // none. The constraints are added at every version.
    if (constraints)
        parts.append(QString::fromLatin1(constraints));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QString::fromLatin1(name), parts.join(QLatin1String(", ")));
}

} // namespace

// The statements are ordered so they can be run as given. Each table comes after the tables its
// foreign keys name (customer before invoice, invoice and bank_account before payment). On
// PostgreSQL each sequence follows its table, and the indexes come last, after every table they
// refer to.
QStringList statements(bool postgreSQL, int version)
{
    // Before version 9 quantities and prices were integers in 1/100.
    const char *wide = version >= 9 ? "bigint NOT NULL" : "integer NOT NULL";
    QStringList result;
    // Appends a table's CREATE and, on PostgreSQL only, the CREATE SEQUENCE that insert() draws
    // ids from. The SQLite build gets no sequences.
    auto add = [&](const QString &createTable, const char *sequence) {
        result.append(createTable);
        if (postgreSQL)
            result.append(QStringLiteral("CREATE SEQUENCE %1;").arg(QString::fromLatin1(sequence)));
    };

    // wide changes only the PostgreSQL type of amount: bigint from version 9, integer before. The
    // SQLite type is integer at every version.
    add(table(postgreSQL, version, "product",
              {{"number", 1, "varchar(10) NOT NULL", "varchar(10) NOT NULL"},
               {"name", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"unit_code", 1, "varchar(10) NOT NULL", "varchar(10) NOT NULL"},
               {"amount", 1, "integer NOT NULL", wide},
               {"vat_rate", 1, "integer NOT NULL", "integer NOT NULL"},
               {"vat_excluded", 4, "integer NOT NULL DEFAULT 0", "boolean NOT NULL DEFAULT FALSE"},
               {"category", 6, "varchar(100) NOT NULL DEFAULT ''", "varchar(100) NOT NULL DEFAULT ''"}}),
        "product_id_seq");
    // Every bank account column dates from version 1, so all versions get the same table.
    add(table(postgreSQL, version, "bank_account",
              {{"name", 1, "varchar(50) NOT NULL", "varchar(50) NOT NULL"},
               {"short_name", 1, "varchar(50) NOT NULL", "varchar(50) NOT NULL"},
               {"iban", 1, "varchar(50) NOT NULL", "varchar(50) NOT NULL"},
               {"bic", 1, "varchar(50) NOT NULL", "varchar(50) NOT NULL"},
               {"row_number", 1, "integer NOT NULL", "integer NOT NULL"},
               {"deleted", 1, "boolean NOT NULL", "boolean NOT NULL"}}),
        "bank_account_id_seq");
    // Columns were added in versions 2, 3, 5 and 7, and every column after version 1 has a
    // default. An insert that names only the version 1 columns therefore fits any version.
    add(table(postgreSQL, version, "customer",
              {{"number", 1, "integer NOT NULL", "integer NOT NULL"},
               {"name", 1, "varchar(200) NOT NULL", "varchar(200) NOT NULL"},
               {"street_name", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"post_code", 1, "varchar(10) NOT NULL", "varchar(10) NOT NULL"},
               {"town_name", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"country", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"contact", 3, "varchar(100) NOT NULL DEFAULT ''", "varchar(100) NOT NULL DEFAULT ''"},
               {"vat_number", 2, "varchar(50) NOT NULL DEFAULT ''", "varchar(50) NOT NULL DEFAULT ''"},
               {"reference_number", 2, "varchar(50) NOT NULL DEFAULT ''", "varchar(50) NOT NULL DEFAULT ''"},
               {"email_address", 2, "varchar(100) NOT NULL DEFAULT ''", "varchar(100) NOT NULL DEFAULT ''"},
               {"phone_number", 3, "varchar(100) NOT NULL DEFAULT ''", "varchar(100) NOT NULL DEFAULT ''"},
               {"payment_terms", 5, "varchar(100) NOT NULL DEFAULT ''", "varchar(100) NOT NULL DEFAULT ''"},
               {"properties", 7, "text NOT NULL DEFAULT ''", "text NOT NULL DEFAULT ''"},
               {"deleted", 1, "boolean NOT NULL", "boolean NOT NULL"}}),
        "customer_id_seq");
    // delivery_date (version 8) is the only nullable date. tags arrives with version 9 and
    // properties with 7. total_amount and balance stay integer at every version on both backends,
    // unlike the wide columns.
    add(table(postgreSQL, version, "invoice",
              {{"customer_id", 1, "integer NOT NULL", "integer NOT NULL"},
               {"type", 1, "integer NOT NULL", "integer NOT NULL"},
               {"number", 1, "integer NOT NULL", "integer NOT NULL"},
               {"date", 1, "date NOT NULL", "date NOT NULL"},
               {"payment_terms", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"delivery", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"delivery_date", 8, "date", "date"},
               {"buyer_ref", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"seller_ref", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"interest_on_arrears", 1, "integer NOT NULL", "integer NOT NULL"},
               {"due_date", 1, "date NOT NULL", "date NOT NULL"},
               {"reference_number", 1, "varchar(50) NOT NULL", "varchar(50) NOT NULL"},
               {"total_amount", 1, "integer NOT NULL", "integer NOT NULL"},
               {"balance", 1, "integer NOT NULL", "integer NOT NULL"},
               {"tags", 9, "integer NOT NULL DEFAULT 0", "integer NOT NULL DEFAULT 0"},
               {"properties", 7, "text NOT NULL DEFAULT ''", "text NOT NULL DEFAULT ''"}},
              "FOREIGN KEY (customer_id) REFERENCES customer (id)"),
        "invoice_id_seq");
    // quantity and amount use wide, so on PostgreSQL they become bigint from version 9.
    // vat_excluded differs in type per backend, as in product.
    add(table(postgreSQL, version, "invoice_item",
              {{"invoice_id", 1, "integer NOT NULL", "integer NOT NULL"},
               {"product_number", 1, "varchar(10) NOT NULL", "varchar(10) NOT NULL"},
               {"product_name", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"quantity", 1, "integer NOT NULL", wide},
               {"unit_code", 1, "varchar(10) NOT NULL", "varchar(10) NOT NULL"},
               {"amount", 1, "integer NOT NULL", wide},
               {"vat_rate", 1, "integer NOT NULL", "integer NOT NULL"},
               {"vat_excluded", 4, "integer NOT NULL DEFAULT 0", "boolean NOT NULL DEFAULT FALSE"},
               {"discount", 6, "integer NOT NULL DEFAULT 0", "integer NOT NULL DEFAULT 0"},
               {"text", 1, "text NOT NULL", "text NOT NULL"},
               {"row_number", 1, "integer NOT NULL", "integer NOT NULL"}},
              "FOREIGN KEY (invoice_id) REFERENCES invoice (id)"),
        "invoice_item_id_seq");
    // bank_account_id may be NULL, so a payment need not name an account. The foreign key to
    // bank_account still checks it when it is set.
    add(table(postgreSQL, version, "payment",
              {{"invoice_id", 1, "integer NOT NULL", "integer NOT NULL"},
               {"date", 1, "date NOT NULL", "date NOT NULL"},
               {"bank_account_id", 1, "integer", "integer"},
               {"amount", 1, "integer NOT NULL", "integer NOT NULL"}},
              "FOREIGN KEY (invoice_id) REFERENCES invoice (id), "
              "FOREIGN KEY (bank_account_id) REFERENCES bank_account (id)"),
        "payment_id_seq");
    // The print_script table has had the same three columns since version 1.
    add(table(postgreSQL, version, "print_script",
              {{"type", 1, "varchar(50) NOT NULL", "varchar(50) NOT NULL"},
               {"name", 1, "varchar(100) NOT NULL", "varchar(100) NOT NULL"},
               {"source_code", 1, "text NOT NULL", "text NOT NULL"}}),
        "print_script_id_seq");
    // settings has no id column and no sequence, so it goes straight into result instead of
    // through add(). Its rows can't be written with insert(), which always adds an id column and a
    // nextval. Only the logo column's type differs by backend.
    result.append(QStringLiteral(
                      "CREATE TABLE settings (version integer NOT NULL, seller_name varchar(100) NOT NULL, "
                      "seller_street_name varchar(100) NOT NULL, seller_post_code varchar(10) NOT NULL, "
                      "seller_town_name varchar(100) NOT NULL, seller_country varchar(100) NOT NULL, "
                      "seller_business_id varchar(50) NOT NULL, seller_logo %1 NOT NULL, properties text NOT NULL, "
                      "PRIMARY KEY (version))")
                      .arg(postgreSQL ? QStringLiteral("bytea") : QStringLiteral("blob")));
    result.append(QStringLiteral("CREATE INDEX invoice_number_idx ON invoice (number)"));
    result.append(QStringLiteral("CREATE INDEX invoice_date_idx ON invoice (date)"));
    result.append(QStringLiteral("CREATE INDEX invoice_due_date_idx ON invoice (due_date)"));
    result.append(QStringLiteral("CREATE INDEX invoice_balance_idx ON invoice (balance)"));
    result.append(QStringLiteral("CREATE INDEX invoice_item_invoice_idx ON invoice_item (invoice_id)"));
    result.append(QStringLiteral("CREATE INDEX payment_invoice_idx ON payment (invoice_id)"));
    result.append(QStringLiteral("CREATE INDEX payment_bank_account_idx ON payment (bank_account_id)"));
    return result;
}

// columns and values are pasted in as given, so values must already be SQL literals quoted by the
// caller. Example: insert(true, "customer", "name", "'A'") gives INSERT INTO customer (id, name)
// VALUES (nextval('customer_id_seq'), 'A'). On SQLite the id is NULL and SQLite picks it.
QString insert(bool postgreSQL, const QString &table, const QString &columns, const QString &values)
{
    const QString id = postgreSQL ? QStringLiteral("nextval('%1_id_seq')").arg(table) : QStringLiteral("NULL");
    return QStringLiteral("INSERT INTO %1 (id, %2) VALUES (%3, %4)").arg(table, columns, id, values);
}

} // namespace OldSchema
