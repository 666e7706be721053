// The JPEG library's replaceable ends, as the package supplies them: a destination that writes the
// compressed data to a Win32 file handle, a source that reads JPEG data from a file handle up to a
// byte limit (JPEG images inside job files are read in place), an output module that collects the
// decompressed rows into a packed bottom-up DIB in global memory, and an input module that feeds a
// DIB from memory to the compressor.
//
// Failures go through the JPEG library's error manager (its error_exit must not return: callers
// keep a jump buffer, destroy the library object and report failure). The codes the modules raise
// beyond the library's own are below; they have no message texts.
#pragma once

#include <windows.h>

#include <cstdio>

#include <jpeglib.h>

enum JpegAddOnCode {
  kJpegOnly8Or24Bits = 1002,
  kJpegBadHeaderLength = 1003,
  kJpegPlanesNotOne = 1004,
  kJpegOutputNotGreyOrRgb = 1005,
  kJpegCompressedBitmap = 1006,
  kJpegTrace24Bits = 1008,
  kJpegTrace8Bits = 1009,
  kJpegTrace24BitsCore = 1010,
  kJpegTrace8BitsCore = 1011,
};

// The compressed data goes to `handle`; `counter` (or null) receives the bytes written.
void JpegSetHandleDestination(j_compress_ptr cinfo, HANDLE handle, DWORD* counter);
// The compressed data goes to `write` (1 when it took all n bytes), for a writer that has no file
// handle (the kernel-mode driver writes into its spool data).
using JpegWriteFn = int (*)(void* context, const void* bytes, DWORD n);
void JpegSetWriterDestination(j_compress_ptr cinfo, JpegWriteFn write, void* context, DWORD* counter);
// The JPEG data comes from `handle` at its current position, at most `limit` bytes (0: as many as
// the file is long). Data that ends early is completed with an end-of-image marker after a warning.
void JpegSetHandleSource(j_decompress_ptr cinfo, HANDLE handle, DWORD limit);

// An output module: the caller decompresses into `buffer` (buffer_height rows) and hands each
// batch to put_pixel_rows; start_output after jpeg_start_decompress, finish_output at the end.
struct JpegDibOutput {
  void (*start_output)(j_decompress_ptr, JpegDibOutput*);
  void (*put_pixel_rows)(j_decompress_ptr, JpegDibOutput*, JDIMENSION rows);
  void (*finish_output)(j_decompress_ptr, JpegDibOutput*);
  JSAMPARRAY buffer;
  JDIMENSION buffer_height;
  jvirt_sarray_ptr image;   // the filled rows, as decompressed (top-down)
  JDIMENSION plain_width;   // output width x components
  JDIMENSION filled_width;  // raised to a multiple of 4
  JDIMENSION fill_bytes;
  JDIMENSION next_row;
  BYTE* result;  // after finish_output: the locked global block (header, grey table, rows)
};
// Made after jpeg_read_header and before jpeg_start_decompress (its image array is realised by the
// start). The result block belongs to the caller (GlobalUnlock, GlobalFree through GlobalHandle).
JpegDibOutput* JpegInitDibOutput(j_decompress_ptr cinfo);

// An input module: start_input before jpeg_start_compress; get_pixel_rows delivers the next row in
// `buffer`, top row first.
struct JpegBmpInput {
  void (*start_input)(j_compress_ptr, JpegBmpInput*);
  JDIMENSION (*get_pixel_rows)(j_compress_ptr, JpegBmpInput*);
  void (*finish_input)(j_compress_ptr, JpegBmpInput*);
  JSAMPARRAY buffer;
  JDIMENSION buffer_height;
  const BYTE* header;  // set by the caller: a 12-, 40- or 64-byte bitmap header, its colour table behind it
  const BYTE* bits;                // set by the caller: the rows, bottom-up, each raised to 4 bytes
  BYTE colormap[3][256];           // the colour table of an 8-bit picture (not applied: indices are grey)
  jvirt_sarray_ptr image;
  JDIMENSION row_width;
  int bit_count;
  JDIMENSION next_row;  // rows delivered so far
};
// A memory bitmap source from the compressor's permanent pool, its start routine set.
JpegBmpInput* JpegInitMemoryBmpInput(j_compress_ptr cinfo);
void StartMemoryBmpInput(j_compress_ptr cinfo, JpegBmpInput* source);
