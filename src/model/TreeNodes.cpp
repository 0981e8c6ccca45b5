/*
 * Node paths hold zero-based positions while their text counts from 1, so the parser subtracts one
 * and the writer adds it back: "1.3" becomes {0, 2} and returns as "1.3".
 */
#include "TreeNodes.h"

#include <QStringList>

#include <atomic>

quint64 NewTreeSerial()
{
    // Starting at 1 keeps 0 free for the copy buffer's cleared state; relaxed order suffices
    // because only uniqueness matters.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

TXMLIndex ParseNodePath(const QString &text, bool *ok)
{
    if (ok)
        *ok = true;
    TXMLIndex path;
    if (text.isEmpty())
        return path;
    const QStringList parts = text.split(QLatin1Char('.'));
    path.reserve(parts.size());
    for (const QString &part : parts) {
        bool good = false;
        const qint64 v = part.toLongLong(&good);
        // One below the smallest and above the largest 32-bit position cannot be stored.
        if (!good || v - 1 < INT32_MIN || v - 1 > INT32_MAX) {
            if (ok)
                *ok = false;
            // One bad part discards the whole path; only ok distinguishes this from empty text.
            return {};
        }
        path.append(qint32(v - 1));
    }
    return path;
}

QString NodePathToText(const TXMLIndex &path)
{
    QStringList parts;
    parts.reserve(path.size());
    // Widening before the addition keeps position 2147483647 from overflowing.
    for (qint32 p : path)
        parts.append(QString::number(qint64(p) + 1));
    return parts.join(QLatin1Char('.'));
}

bool PathIsBelow(const TXMLIndex &path, const TXMLIndex &ancestor)
{
    if (ancestor.isEmpty() || path.size() <= ancestor.size())
        return false;
    for (qsizetype i = 0; i < ancestor.size(); ++i)
        if (path.at(i) != ancestor.at(i))
            return false;
    return true;
}

bool NodeHasAncestor(const QModelIndex &node, const QModelIndex &ancestor)
{
    if (!node.isValid() || !ancestor.isValid())
        return false;
    QModelIndex cur = node.parent();
    // Stops before comparing a top-level index, so a top-level ancestor yields false.
    while (cur.isValid() && cur.parent().isValid()) {
        if (cur == ancestor)
            return true;
        cur = cur.parent();
    }
    return false;
}
