#include "platform/notice_ring.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace ek {
namespace {

// The ring reading a nonblocking pipe ahead: what is written comes out of
// take() in its order; once the kernel's buffers are used up the read stops
// and the rest waits in the pipe until it is read there and the ring armed
// again.
class NoticeRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
    // Linux gives the multishot read from 6.7 on.
    ASSERT_TRUE(ring.start(pipe_[0]))
        << "the kernel reads nothing ahead (the multishot read needs Linux 6.7 or later)";
  }
  void TearDown() override {
    ring.stop();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

  void put(const std::string& bytes) {
    ASSERT_EQ(::write(pipe_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  NoticeRing::Taken take(std::string& out) {
    return ring.take([&](std::string_view bytes) { out.append(bytes); });
  }
  std::string readPipe() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
  }

  int pipe_[2] = {-1, -1};
  NoticeRing ring;
};

TEST_F(NoticeRingTest, WhatArrivesIsTakenInItsOrder) {
  std::string got;
  EXPECT_EQ(take(got), NoticeRing::Taken::kAll);
  EXPECT_EQ(got, "");
  put("one ");
  put("two ");
  EXPECT_EQ(take(got), NoticeRing::Taken::kAll);
  put("three");
  EXPECT_EQ(take(got), NoticeRing::Taken::kAll);
  EXPECT_EQ(got, "one two three");
}

TEST_F(NoticeRingTest, OutOfBuffersTheRestWaitsAtTheDescriptor) {
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string piece = "piece " + std::to_string(i) + ";";
    expected += piece;
    put(piece);
  }
  std::string got;
  ASSERT_EQ(take(got), NoticeRing::Taken::kRest);
  EXPECT_FALSE(ring.available());
  got += readPipe();
  EXPECT_EQ(got, expected);
  ASSERT_TRUE(ring.rearm());
  put("after");
  got.clear();
  EXPECT_EQ(take(got), NoticeRing::Taken::kAll);
  EXPECT_EQ(got, "after");
}

}  // namespace
}  // namespace ek
