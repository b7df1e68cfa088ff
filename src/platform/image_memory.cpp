#include "platform/image_memory.h"

#include <opencv2/core.hpp>

#ifdef __linux__
#include <sys/mman.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#endif

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace plumvera {

#ifdef __linux__

namespace {

constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;
constexpr std::size_t SMALL_PAGE = 4096;
constexpr std::size_t LARGEST_SPARE = std::size_t(48) << 20;
// A freed buffer larger than this goes back to the system at once: the colours of a 48-megapixel
// photo fit, while the buffers of a huge page of hairlines do not stay mapped for a next image.
constexpr std::size_t LARGEST_KEPT = std::size_t(160) << 20;
// Below this an image keeps OpenCV's own allocation: a page or two of faults is nothing.
constexpr std::size_t SMALLEST_MAPPED = std::size_t(2) << 20;

// OpenCV's standard allocator, but large buffers are mapped directly, aligned to a large page
// and marked for large pages. The last few freed ones are kept for the next images that fit in
// them: a slider change replaces the working image with one of the same size, a trace makes the
// same bitmaps again, and a batch of photos from one phone repeats its sizes. A kept buffer
// costs no page faults and no zeroing.
class LargePageAllocator : public cv::MatAllocator
{
    static constexpr std::size_t KEPT_BUFFERS = 3;

    struct Kept
    {
        uchar* data = nullptr;
        std::size_t length = 0;
    };

public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
        cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                if (data && step[i] != cv::Mat::AUTO_STEP) {
                    CV_Assert(total <= step[i]);
                    total = step[i];
                } else {
                    step[i] = total;
                }
            }
            total *= static_cast<std::size_t>(sizes[i]);
        }
        auto* block = new cv::UMatData(this);
        block->size = total;
        if (data) {
            block->data = block->origdata = static_cast<uchar*>(data);
            block->flags |= cv::UMatData::USER_ALLOCATED;
        } else if (total >= SMALLEST_MAPPED) {
            const Kept mapped = take_or_map(rounded(total), CV_MAT_CN(type) == 1);
            block->data = block->origdata = mapped.data;
            // A mapped block carries its mapping's length, which may exceed the image's own.
            block->userdata = reinterpret_cast<void*>(mapped.length);
        } else {
            block->data = block->origdata = static_cast<uchar*>(cv::fastMalloc(total));
        }
        return block;
    }

    bool allocate(cv::UMatData* block, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return block != nullptr;
    }

    void deallocate(cv::UMatData* block) const override
    {
        if (!block)
            return;
        CV_Assert(block->urefcount == 0 && block->refcount == 0);
        if (!(block->flags & cv::UMatData::USER_ALLOCATED)) {
            if (block->userdata != nullptr)
                keep_or_unmap(block->origdata, reinterpret_cast<std::size_t>(block->userdata));
            else
                cv::fastFree(block->origdata);
            block->origdata = nullptr;
        }
        delete block;
    }

private:
    // The smallest kept buffer that holds the image, or a new mapping of its length.
    Kept take_or_map(std::size_t length, bool single_channel) const
    {
        {
            const std::lock_guard lock(mutex_);
            Kept* best = nullptr;
            for (Kept& buffer : kept_)
                if (buffer.data && buffer.length >= length
                    && (best == nullptr || buffer.length < best->length))
                    best = &buffer;
            if (best != nullptr)
                return std::exchange(*best, Kept {});
        }
        if (single_channel && length <= LARGEST_SPARE)
            prepare_spare(length);
        return { map_large(length), length };
    }

    // A gray picture this large is soon followed by another as large: its working image, or the
    // framed copy of its ink that the outlines are found in. A fresh buffer's pages are faulted
    // in as they are first written, which on a virtual machine costs the writer up to 1 ms for
    // each 2 MB, so one more buffer of this length is mapped and faulted in by a thread of its
    // own while the picture is being decoded, and kept for the next image that fits in it. Once
    // for each new length: a photo traced after a pause takes about 7 % less time. Only for gray
    // levels (colours are made gray, a third of their size) of up to a 48-megapixel photo: a
    // larger picture keeps the memory instead.
    void prepare_spare(std::size_t length) const
    {
        {
            const std::lock_guard lock(mutex_);
            if (spare_length_ == length)
                return;
            spare_length_ = length;
        }
        try {
            std::thread([this, length] {
                uchar* spare = map_large_or_null(length);
                if (spare == nullptr)
                    return;
                if (::madvise(spare, length, MADV_POPULATE_WRITE) != 0)
                    for (std::size_t at = 0; at < length; at += SMALL_PAGE)
                        spare[at] = 0;
                keep_or_unmap(spare, length);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the next image faults its pages in itself.
        }
    }

public:
    // Gives every kept buffer back to the system.
    void give_back_kept() const
    {
        std::array<Kept, KEPT_BUFFERS> kept {};
        {
            const std::lock_guard lock(mutex_);
            std::swap(kept, kept_);
        }
        for (const Kept& buffer : kept)
            if (buffer.data)
                ::munmap(buffer.data, buffer.length);
    }

private:
    void keep_or_unmap(uchar* data, std::size_t length) const
    {
        if (length <= LARGEST_KEPT) {
            const std::lock_guard lock(mutex_);
            for (Kept& buffer : kept_)
                if (!buffer.data) {
                    buffer = { data, length };
                    return;
                }
            // Full: the oldest way out is simply to give this one back.
        }
        ::munmap(data, length);
    }

    static std::size_t rounded(std::size_t size)
    {
        return (size + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    }

    static uchar* map_large(std::size_t length)
    {
        uchar* mapped = map_large_or_null(length);
        if (mapped == nullptr)
            CV_Error(cv::Error::StsNoMem, "not enough memory for the image");
        return mapped;
    }

    // A mapping aligned to a large page: map one page more, then give back the unaligned ends.
    static uchar* map_large_or_null(std::size_t length)
    {
        void* mapped = ::mmap(nullptr, length + LARGE_PAGE, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<uchar*>(mapped);
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t lead = (LARGE_PAGE - address % LARGE_PAGE) % LARGE_PAGE;
        if (lead > 0)
            ::munmap(start, lead);
        if (LARGE_PAGE - lead > 0)
            ::munmap(start + lead + length, LARGE_PAGE - lead);
        uchar* aligned = start + lead;
        // Advice only: without large pages the mapping still works with small ones.
        (void)::madvise(aligned, length, MADV_HUGEPAGE);
        return aligned;
    }

    mutable std::mutex mutex_;
    mutable std::array<Kept, KEPT_BUFFERS> kept_ {};
    mutable std::size_t spare_length_ = 0;
};

// The C library maps each block of 128 KB or more on its own and gives it back when freed, so a
// trace's lists of outlines, corners and stretches, made anew at every stage, cost their page
// faults again each time: about a thousand on a phone photo. Kept in the heap, and the heap kept
// when its top is freed, a later stage reuses pages an earlier one faulted in. Images of 2 MB or
// more do not come from the heap: the allocator above maps them.
constexpr int LARGEST_HEAP_BLOCK = 4 << 20;
constexpr int FREED_HEAP_KEPT = 64 << 20;
// The C library gives each thread that allocates a heap of its own, and sets 64 MB of address
// space aside for each: the threads of the parallel loops, one for each processor, would take
// more than a gigabyte before the first image, and under a limit on the address space a picture
// would find it gone. The loops' threads share these few; their large blocks are images, which
// the allocator above maps.
constexpr int THREAD_HEAPS = 2;

void keep_freed_heap_for_reuse()
{
#ifdef __GLIBC__
    (void)::mallopt(M_MMAP_THRESHOLD, LARGEST_HEAP_BLOCK);
    (void)::mallopt(M_TRIM_THRESHOLD, FREED_HEAP_KEPT);
    (void)::mallopt(M_ARENA_MAX, THREAD_HEAPS);
#endif
}

LargePageAllocator* the_allocator()
{
    // Lives as long as the process: images may outlive any scope that set it.
    static LargePageAllocator* const allocator = [] {
        keep_freed_heap_for_reuse();
        auto* instance = new LargePageAllocator;
        cv::Mat::setDefaultAllocator(instance);
        return instance;
    }();
    return allocator;
}

bool memory_prepared = false;
std::mutex preparing;

} // namespace

void prepare_image_memory()
{
    const std::lock_guard lock(preparing);
    (void)the_allocator();
    memory_prepared = true;
}

void give_back_spare_memory(SpareMemory spare)
{
    {
        const std::lock_guard lock(preparing);
        if (!memory_prepared)
            return;
    }
    if (spare == SpareMemory::all)
        the_allocator()->give_back_kept();
#ifdef __GLIBC__
    // Every arena's free pages, the worker threads' too; the top of the main heap keeps what a
    // next trace reuses.
    (void)::malloc_trim(spare == SpareMemory::all ? 0 : FREED_HEAP_KEPT);
#endif
}

#else

void prepare_image_memory() { }

void give_back_spare_memory(SpareMemory) { }

#endif

} // namespace plumvera
