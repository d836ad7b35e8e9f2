// Change notices read ahead by the kernel (Linux io_uring): a read of the
// notice descriptor that stays armed and is served, whenever a notice is
// queued, into buffers this process shares with the kernel, before the
// process next runs. Taking the notices that arrived is then a look at
// memory, not a system call. Where the kernel offers no such read, or once
// it stopped (out of buffers), available() or take() say so and the caller
// reads the descriptor itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace ek {

class NoticeRing {
 public:
  NoticeRing() = default;
  ~NoticeRing();
  NoticeRing(const NoticeRing&) = delete;
  NoticeRing& operator=(const NoticeRing&) = delete;

  // Arms the read of `fd` (nonblocking); false when the kernel cannot.
  bool start(int fd);
  // Stops reading and gives back the kernel's resources.
  void stop();
  bool available() const { return armed_; }

  enum class Taken {
    kAll,   // every notice queued so far
    kRest,  // the read stopped: the notices after those handed over are
            // still queued at the descriptor; read them, then rearm()
    kLost,  // notices were lost: trust nothing (the ring is stopped)
  };
  // Hands the bytes of every read served so far, in their order, to
  // `onBytes` (each a whole number of notices).
  Taken take(const std::function<void(std::string_view)>& onBytes);
  // Arms the read again after take() gave kRest; false when it cannot.
  bool rearm();

 private:
  bool submit();
  void recycle(uint16_t id);

  int fd_ = -1;
  int ring_ = -1;
  bool armed_ = false;
  void* rings_ = nullptr;  // submission and completion rings, one mapping
  size_t ringsSize_ = 0;
  void* sqes_ = nullptr;
  size_t sqesSize_ = 0;
  void* bufferRing_ = nullptr;  // the buffers' addresses, as the kernel reads them
  std::vector<char> buffers_;
  uint16_t bufferTail_ = 0;
  // Offsets into rings_.
  uint32_t sqTail_ = 0, sqMask_ = 0, sqArray_ = 0, sqFlags_ = 0;
  uint32_t cqHead_ = 0, cqTail_ = 0, cqMask_ = 0, cqes_ = 0;
};

}  // namespace ek
