#pragma once

namespace plumvera {

// Makes every later cv::Mat of a few megabytes or more (decoded photos, gray and working images,
// bitmaps) live in memory that the kernel can map in 2 MB pages. A 12-megapixel gray image then
// costs six page faults instead of three thousand, which on virtual machines is most of the
// time of a whole trace. A freed buffer is kept for the next image that fits in it, and while a
// gray picture is decoded a buffer of its size is faulted in ahead for the picture after it.
// Smaller blocks freed by one stage of a trace stay in the heap for the next. Threads share a few
// heaps, not one each, so that many threads set little address space aside. Call it once at
// start, before any image exists; images made earlier stay valid. Does nothing where the system
// has no such pages.
void prepare_image_memory();

// What give_back_spare_memory() gives back: the heap's free pages beyond what a next trace reuses,
// or those and every kept buffer, after a trace that cost much or was refused.
enum class SpareMemory { heap, all };
// Gives freed memory back to the system, so that a costly trace or a refusal leaves the process
// no larger than its images need. Does nothing before prepare_image_memory().
void give_back_spare_memory(SpareMemory spare);

} // namespace plumvera
