#pragma once

// Runs a test class with the record store's usual block layout, with blocks
// of a few records and a cache of two, and with such blocks read in place from
// a file: the same cases then cross many blocks, evict all the time, read
// records of blocks being sealed, and read every record back from a file
// (TBlockLayout::inFile), copied beside it where the store widens a TAB.

#include "logcat/recordstore.h"

#include <QTest>

#include <cstdio>

inline constexpr TBlockLayout TinyBlockLayout{256, 2};
inline constexpr TBlockLayout TinyFileLayout{256, 2, true};

template <class TTest, class TApplication> int RunInBlockLayouts(int argc, char** argv)
{
    TApplication app(argc, argv);
    int failed = 0;
    for (const TBlockLayout layout : {TBlockLayout{}, TinyBlockLayout, TinyFileLayout}) {
        std::printf("********* Block layout: %lld-byte blocks, %d cached%s *********\n",
                    static_cast<long long>(layout.blockSize), layout.cacheBlocks,
                    layout.inFile ? ", read from a file" : "");
        TRecordStore::SetDefaultBlockLayout(layout);
        TTest test;
        failed += QTest::qExec(&test, argc, argv);
    }
    TRecordStore::SetDefaultBlockLayout(TBlockLayout{});
    return failed;
}

#define BLOCK_LAYOUTS_MAIN(TestClass, Application)                                                           \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return RunInBlockLayouts<TestClass, Application>(argc, argv);                                        \
    }
