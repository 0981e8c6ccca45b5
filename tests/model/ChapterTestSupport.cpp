/*
 * Seeds the UID generator before each chapter test, so that generated UIDs repeat from run to run,
 * and copies starts, ends or names of one atom list, in order and without nested atoms.
 */
#include "ChapterTestSupport.h"

namespace chaptest {

void ChapterTreeTest::SetUp()
{
    SeedChapterUIDGenerator(m_seed);
}

void ChapterTreeTest::TearDown() {}

QList<qint64> startsOf(const TOwningList<TChapterAtom> &list)
{
    QList<qint64> r;
    for (const TChapterAtom *a : list)
        r.append(a->Start);
    return r;
}

QList<qint64> endsOf(const TOwningList<TChapterAtom> &list)
{
    QList<qint64> r;
    for (const TChapterAtom *a : list)
        r.append(a->End);
    return r;
}

QStringList namesOf(const TOwningList<TChapterAtom> &list)
{
    QStringList r;
    for (const TChapterAtom *a : list)
        r.append(a->Name);
    return r;
}

} // namespace chaptest
