#include <gtest/gtest.h>

#include "test/media/codecs/vector_files.h"

namespace {

TEST(VectorFiles, AFileThatCannotBeReadEndsTheProgramWithItsPath)
{
    EXPECT_EXIT(ReadVectorBytes("g722/no-such-file.bin"), testing::ExitedWithCode(1),
                "cannot read .*/codecs/vectors/g722/no-such-file.bin: No such file or directory");
    EXPECT_EXIT(ReadVectorWords("g722"), testing::ExitedWithCode(1), "cannot read .*/codecs/vectors/g722: ");
}

TEST(VectorFiles, WordsAreLittleEndianAndAnOddLastByteIsDropped)
{
    EXPECT_EQ(LittleEndianWords({0x34, 0x12, 0xff, 0x80, 0x7f}), (std::vector<i16>{0x1234, i16(0x80ff)}));
}

}  // namespace
