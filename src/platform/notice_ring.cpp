#include "platform/notice_ring.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace ek {

namespace {

// The multishot read, newer than some kernel headers.
constexpr uint8_t kOpReadMultishot = 49;
constexpr unsigned kEntries = 16;        // submission ring; the completion ring is twice that
constexpr uint16_t kBuffers = 16;        // fewer than the completion ring holds: it never overflows
constexpr uint32_t kBufferSize = 2048;   // several notices, at least one of the longest name
constexpr uint16_t kBufferGroup = 0;
// A buffer ring entry as the kernel reads it; the ring's tail lies in the
// last two bytes of the first entry.
constexpr size_t kBufferEntrySize = 16;
constexpr size_t kBufferTailAt = 14;

uint32_t* At32(void* base, uint32_t offset) {
  return reinterpret_cast<uint32_t*>(static_cast<char*>(base) + offset);
}

uint32_t Acquire(void* base, uint32_t offset) {
  return std::atomic_ref<uint32_t>(*At32(base, offset)).load(std::memory_order_acquire);
}

void Release(void* base, uint32_t offset, uint32_t value) {
  std::atomic_ref<uint32_t>(*At32(base, offset)).store(value, std::memory_order_release);
}

}  // namespace

NoticeRing::~NoticeRing() { stop(); }

bool NoticeRing::start(int fd) {
  stop();
  struct io_uring_params p {};
  ring_ = static_cast<int>(::syscall(__NR_io_uring_setup, kEntries, &p));
  if (ring_ < 0) {
    ring_ = -1;
    return false;
  }
  fd_ = fd;
  if (!(p.features & IORING_FEAT_SINGLE_MMAP) || p.cq_entries <= kBuffers) return stop(), false;
  ringsSize_ = std::max<size_t>(p.sq_off.array + p.sq_entries * sizeof(uint32_t),
                                p.cq_off.cqes + p.cq_entries * sizeof(struct io_uring_cqe));
  void* rings = ::mmap(nullptr, ringsSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                       IORING_OFF_SQ_RING);
  if (rings == MAP_FAILED) return stop(), false;
  rings_ = rings;
  sqesSize_ = p.sq_entries * sizeof(struct io_uring_sqe);
  void* sqes = ::mmap(nullptr, sqesSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQES);
  if (sqes == MAP_FAILED) return stop(), false;
  sqes_ = sqes;
  sqTail_ = p.sq_off.tail;
  sqMask_ = p.sq_off.ring_mask;
  sqArray_ = p.sq_off.array;
  sqFlags_ = p.sq_off.flags;
  cqHead_ = p.cq_off.head;
  cqTail_ = p.cq_off.tail;
  cqMask_ = p.cq_off.ring_mask;
  cqes_ = p.cq_off.cqes;

  // The buffer ring, written before the kernel is told of it; shared, so
  // that a child process made by fork never takes its pages over.
  void* bufferRing = ::mmap(nullptr, kBuffers * kBufferEntrySize, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (bufferRing == MAP_FAILED) return stop(), false;
  bufferRing_ = bufferRing;
  std::memset(bufferRing_, 0, kBuffers * kBufferEntrySize);
  buffers_.assign(static_cast<size_t>(kBuffers) * kBufferSize, '\0');
  struct io_uring_buf_reg reg {};
  reg.ring_addr = reinterpret_cast<uint64_t>(bufferRing_);
  reg.ring_entries = kBuffers;
  reg.bgid = kBufferGroup;
  if (::syscall(__NR_io_uring_register, ring_, IORING_REGISTER_PBUF_RING, &reg, 1) != 0) return stop(), false;
  bufferTail_ = 0;
  for (uint16_t id = 0; id < kBuffers; ++id) recycle(id);
  if (!submit()) return stop(), false;
  // A kernel without the multishot read refuses it at once.
  bool refused = false;
  const uint32_t head = *At32(rings_, cqHead_);
  if (head != Acquire(rings_, cqTail_)) {
    const auto* cqe = reinterpret_cast<const struct io_uring_cqe*>(static_cast<char*>(rings_) + cqes_) +
                      (head & *At32(rings_, cqMask_));
    refused = !(cqe->flags & IORING_CQE_F_MORE);
  }
  if (refused) return stop(), false;
  return true;
}

void NoticeRing::stop() {
  // Closing the ring ends its read and frees what the kernel held for it.
  if (ring_ >= 0) ::close(ring_);
  ring_ = -1;
  if (rings_) ::munmap(rings_, ringsSize_);
  if (sqes_) ::munmap(sqes_, sqesSize_);
  if (bufferRing_) ::munmap(bufferRing_, kBuffers * kBufferEntrySize);
  rings_ = sqes_ = bufferRing_ = nullptr;
  buffers_.clear();
  buffers_.shrink_to_fit();
  armed_ = false;
  fd_ = -1;
}

bool NoticeRing::submit() {
  const uint32_t tail = *At32(rings_, sqTail_);
  const uint32_t index = tail & *At32(rings_, sqMask_);
  auto* sqe = static_cast<struct io_uring_sqe*>(sqes_) + index;
  std::memset(sqe, 0, sizeof *sqe);
  sqe->opcode = kOpReadMultishot;
  sqe->fd = fd_;
  sqe->flags = IOSQE_BUFFER_SELECT;
  sqe->buf_group = kBufferGroup;
  sqe->user_data = 1;
  At32(rings_, sqArray_)[index] = index;
  Release(rings_, sqTail_, tail + 1);
  long submitted;
  do {
    submitted = ::syscall(__NR_io_uring_enter, ring_, 1, 0, 0, nullptr, 0);
  } while (submitted < 0 && errno == EINTR);
  armed_ = submitted == 1;
  return armed_;
}

void NoticeRing::recycle(uint16_t id) {
  char* entry = static_cast<char*>(bufferRing_) + (bufferTail_ & (kBuffers - 1)) * kBufferEntrySize;
  const uint64_t address = reinterpret_cast<uint64_t>(buffers_.data() + static_cast<size_t>(id) * kBufferSize);
  const uint32_t length = kBufferSize;
  // Address, length and number; the two bytes after them are left alone
  // (in the first entry they are the tail).
  std::memcpy(entry, &address, sizeof address);
  std::memcpy(entry + 8, &length, sizeof length);
  std::memcpy(entry + 12, &id, sizeof id);
  ++bufferTail_;
  auto* tail = reinterpret_cast<uint16_t*>(static_cast<char*>(bufferRing_) + kBufferTailAt);
  std::atomic_ref<uint16_t>(*tail).store(bufferTail_, std::memory_order_release);
}

NoticeRing::Taken NoticeRing::take(const std::function<void(std::string_view)>& onBytes) {
  if (!armed_) return Taken::kRest;
  uint32_t head = *At32(rings_, cqHead_);
  const uint32_t tail = Acquire(rings_, cqTail_);
  const uint32_t mask = *At32(rings_, cqMask_);
  bool ended = false, failed = false, lost = false;
  for (; head != tail; ++head) {
    const auto cqe = reinterpret_cast<const struct io_uring_cqe*>(static_cast<char*>(rings_) + cqes_)[head & mask];
    if (cqe.flags & IORING_CQE_F_BUFFER) {
      const auto id = static_cast<uint16_t>(cqe.flags >> IORING_CQE_BUFFER_SHIFT);
      if (id < kBuffers && cqe.res > 0 && static_cast<uint32_t>(cqe.res) <= kBufferSize)
        onBytes(std::string_view(buffers_.data() + static_cast<size_t>(id) * kBufferSize, static_cast<size_t>(cqe.res)));
      if (id < kBuffers) recycle(id);
    }
    if (!(cqe.flags & IORING_CQE_F_MORE)) {
      ended = true;
      // Out of buffers is the one way it ends that a new read mends.
      if (cqe.res < 0 && cqe.res != -ENOBUFS) failed = true;
    }
  }
  Release(rings_, cqHead_, head);
  // Completions the ring could not hold are not to be had in their order.
  if (*At32(rings_, sqFlags_) & IORING_SQ_CQ_OVERFLOW) lost = true;
  if (failed || lost) stop();
  if (ended) armed_ = false;
  if (lost) return Taken::kLost;
  return ended || failed ? Taken::kRest : Taken::kAll;
}

bool NoticeRing::rearm() {
  if (ring_ < 0) return false;
  return submit();
}

}  // namespace ek
