/*
 * Keeps the registry's products sorted, and their case-folded numbers and names in one buffer, so
 * that a filter test is a substring search in that buffer. load() must run before matches() or
 * beginsWithFilter(). A product's position indexes m_products and m_texts alike, and its Texts
 * entry records where its two folded strings sit in m_foldedTexts. setFilter folds the phrase the
 * same way, so both sides of a search use the same folding.
 */
#include "gui/widgets/productsearch.h"

#include "core/product.h"
#include "core/productnamelessthan.h"
#include "core/productnumberlessthan.h"
#include "db/registry.h"

#include <QStringView>

#include <algorithm>

void ProductSearch::setFilter(const QString &phrase)
{
    m_filter = phrase;
    m_foldedFilter.clear();
    appendFolded(&m_foldedFilter, phrase);
}

bool ProductSearch::setSort(int column, Qt::SortOrder order)
{
    // False lets the caller skip the reload and the model reset when the requested order is
    // already in force.
    if (column == m_sortColumn && order == m_sortOrder)
        return false;
    m_sortColumn = column;
    m_sortOrder = order;
    return true;
}

void ProductSearch::load(const Registry *registry)
{
    const int count = registry->productCount();
    m_products.clear();
    m_products.reserve(count);
    for (int i = 0; i < count; ++i)
        m_products.append(registry->product(i));
    if (m_sortColumn == 0)
        std::sort(m_products.begin(), m_products.end(), ProductNumberLessThan(m_sortOrder));
    else if (m_sortColumn == 1)
        std::sort(m_products.begin(), m_products.end(), ProductNameLessThan(m_sortOrder));

    // The products are folded in sorted order, so position i of m_texts belongs to position i of
    // m_products.
    m_texts.clear();
    m_texts.reserve(count);
    m_foldedTexts.clear();
    for (const Product *product : qAsConst(m_products)) {
        Texts texts;
        // Example: number "A1" and name "Bolt" give numberStart 0, numberLength 2, nameStart 2 and
        // nameLength 4; the next product starts at 6.
        texts.numberStart = m_foldedTexts.size();
        appendFolded(&m_foldedTexts, product->number);
        texts.numberLength = m_foldedTexts.size() - texts.numberStart;
        texts.nameStart = m_foldedTexts.size();
        appendFolded(&m_foldedTexts, product->name);
        texts.nameLength = m_foldedTexts.size() - texts.nameStart;
        m_texts.append(texts);
    }
    m_loaded = true;
}

void ProductSearch::clear()
{
    m_products.clear();
    m_texts.clear();
    m_foldedTexts.clear();
    m_loaded = false;
}

bool ProductSearch::matches(int position) const
{
    if (m_foldedFilter.isEmpty())
        return true;
    const Texts &texts = m_texts.at(position);
    const QStringView all(m_foldedTexts);
    // The number and the name are searched separately, so a phrase never matches across the joint
    // between them or between two products.
    return all.mid(texts.numberStart, texts.numberLength).indexOf(m_foldedFilter) >= 0
           || all.mid(texts.nameStart, texts.nameLength).indexOf(m_foldedFilter) >= 0;
}

bool ProductSearch::beginsWithFilter(int position) const
{
    const Texts &texts = m_texts.at(position);
    const QStringView all(m_foldedTexts);
    // An empty phrase begins every text, so this is then true for every product.
    return all.mid(texts.numberStart, texts.numberLength).startsWith(m_foldedFilter)
           || all.mid(texts.nameStart, texts.nameLength).startsWith(m_foldedFilter);
}

void ProductSearch::appendFolded(QString *target, const QString &text)
{
    const int size = text.size();
    // Each unit in produces one unit out, pairs included, so one reservation of the text's length
    // is enough.
    target->reserve(target->size() + size);
    for (int i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        // A surrogate pair is folded as one code point and written back as two units. A lone
        // surrogate goes through the single-unit folding.
        if (unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            const uint folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text.at(i + 1)));
            target->append(QChar(QChar::highSurrogate(folded)));
            target->append(QChar(QChar::lowSurrogate(folded)));
            ++i;
        } else {
            target->append(unit.toCaseFolded());
        }
    }
}
