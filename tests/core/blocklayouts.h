#pragma once

// Runs a test class once with the record store's usual block layout and once
// with blocks of a few records and a cache of two: the same cases then cross
// many blocks, evict all the time and read records of blocks being sealed.

#include "logcat/recordstore.h"

#include <QTest>

#include <cstdio>

inline constexpr TBlockLayout TinyBlockLayout{256, 2};

template <class TTest, class TApplication> int RunInBlockLayouts(int argc, char** argv)
{
    TApplication app(argc, argv);
    int failed = 0;
    for (const TBlockLayout layout : {TBlockLayout{}, TinyBlockLayout}) {
        std::printf("********* Block layout: %lld-byte blocks, %d cached *********\n",
                    static_cast<long long>(layout.blockSize), layout.cacheBlocks);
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
