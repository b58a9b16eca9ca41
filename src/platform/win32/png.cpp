// PNG by the Windows Imaging Component, written into a memory stream.
#include "platform/png.h"

#include <vector>

#include "platform/win32/native_form.h"

// clang-format off: after windows.h
#include <objbase.h>
#include <wincodec.h>
// clang-format on

namespace lorvex::png {
namespace {

// Owns one COM interface pointer and releases it when it goes out of scope; copying is deleted so
// that each pointer is released exactly once. out() hands the slot to a creating call to fill.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Builds a PNG encoder on `stream` with a single frame of `width` by `height` pixels and writes
// `rgb` into it; any failed step returns false with the stream's contents left unfinished.
bool Write(const std::uint32_t* rgb, UINT width, UINT height, IStream* stream) {
  Com<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(factory.out())))) {
    return false;
  }
  Com<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache))) {
    return false;
  }
  Com<IWICBitmapFrameEncode> frame;
  if (FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(width, height))) {
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // SetPixelFormat may swap in the nearest format the encoder supports; anything other than 24-bit
  // BGR is refused because the buffer below is laid out that way.
  if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR) return false;
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
  const UINT stride = (width * 3 + 3) & ~3u;
  std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * height);
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      // Input pixels are 0x00RRGGBB: 0x00FF8000 becomes blue 0x00, green 0x80, red 0xFF, and the
      // top byte is dropped.
      const std::uint32_t p = rgb[static_cast<std::size_t>(y) * width + x];
      BYTE* out = &pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
      out[0] = static_cast<BYTE>(p & 0xFF);
      out[1] = static_cast<BYTE>(p >> 8 & 0xFF);
      out[2] = static_cast<BYTE>(p >> 16 & 0xFF);
    }
  }
  // The frame is committed before the encoder, since the encoder writes the file only once its
  // frames are done.
  return SUCCEEDED(
             frame->WritePixels(height, stride, static_cast<UINT>(pixels.size()), pixels.data())) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

// On any failure `png` is left empty and false is returned.
bool Encode(const std::uint32_t* rgb, std::int32_t width, std::int32_t height, std::string& png) {
  png.clear();
  if (width <= 0 || height <= 0) return false;
  // COM on this thread for the encoder; a thread that has it already keeps it.
  const HRESULT initialized = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool done = false;
  {
    // The scope releases the stream, and with it the memory it owns, before COM is uninitialized.
    Com<IStream> stream;
    // The stream allocates its own memory and frees it on release, so the bytes are copied out
    // inside this scope.
    if (SUCCEEDED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) &&
        Write(rgb, static_cast<UINT>(width), static_cast<UINT>(height), stream.get())) {
      HGLOBAL memory = nullptr;
      // The memory block may be larger than what was written; cbSize bounds the copy.
      STATSTG stat{};
      if (SUCCEEDED(::GetHGlobalFromStream(stream.get(), &memory)) &&
          SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
        const void* bytes = ::GlobalLock(memory);
        if (bytes != nullptr) {
          png.assign(static_cast<const char*>(bytes),
                     static_cast<std::size_t>(stat.cbSize.QuadPart));
          ::GlobalUnlock(memory);
          done = true;
        }
      }
    }
  }
  // Any success, including S_FALSE when COM was already initialized, is balanced by one
  // CoUninitialize.
  if (SUCCEEDED(initialized)) ::CoUninitialize();
  if (!done) png.clear();
  return done;
}

}  // namespace lorvex::png
