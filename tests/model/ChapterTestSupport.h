#pragma once
// Shared pieces of the chapter model tests: a fixture that makes UIDs repeatable and puts the
// editor settings back, and readers of an atom list.
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

namespace chaptest {

using testtimes::S;

// Seeds the UID generator and gives each test its own copy buffer; afterwards restores the UID
// digit counts the tests change.
class ChapterTreeTest : public ::testing::Test
{
protected:
    explicit ChapterTreeTest(quint64 seed) : m_seed(seed) {}
    void SetUp() override;
    void TearDown() override;

    TChapterClipboard clipboard;

private:
    quint64 m_seed;
};

QList<qint64> startsOf(const TOwningList<TChapterAtom> &list);
QList<qint64> endsOf(const TOwningList<TChapterAtom> &list);
QStringList namesOf(const TOwningList<TChapterAtom> &list);

} // namespace chaptest
