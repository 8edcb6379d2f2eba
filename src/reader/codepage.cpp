#include "reader/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "reader/unicode_compose.h"

namespace lithodex {

namespace {

std::atomic<int32_t> gAnsiCodePage{1252};

// The iconv name of a Windows code page; null for one we do not know.
const char* IconvName(int32_t codePage) {
  switch (codePage) {
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 858: return "CP858";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
    default: return nullptr;
  }
}

// Our three text forms: bytes of a code page, UTF-16LE bytes, UTF-8.
enum class Form { CodePage, Utf16, Utf8 };

const char* FormName(Form form, int32_t codePage) {
  switch (form) {
    case Form::Utf16: return "UTF-16LE";
    case Form::Utf8: return "UTF-8";
    case Form::CodePage: return IconvName(codePage);
  }
  return nullptr;
}

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

struct Converter {
  iconv_t handle = kNoHandle;
  Form from = Form::CodePage;
  Form to = Form::CodePage;
  // ASCII text in the source form is the same ASCII in the target form, so it can be copied.
  bool asciiCopies = false;
};

// Appends the replacement for one rejected input sequence, in the target form.
void AppendReplacement(std::string& out, Form to) {
  out += '?';
  if (to == Form::Utf16) out += '\0';
}

// How many input bytes one rejected sequence takes: a UTF-16 surrogate pair counts as one
// character, every other form gives up one byte at a time and resynchronises.
size_t RejectedLength(const char* in, size_t left, Form from) {
  if (from != Form::Utf16) return 1;
  if (left < 2) return left;
  const auto unit = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(in[at])) |
           (static_cast<unsigned>(static_cast<unsigned char>(in[at + 1])) << 8);
  };
  const unsigned first = unit(0);
  if (first >= 0xD800 && first <= 0xDBFF && left >= 4) {
    const unsigned second = unit(2);
    if (second >= 0xDC00 && second <= 0xDFFF) return 4;
  }
  return 2;
}

// Converts all of `in`, appending to `out`. Rejected input (invalid bytes, or characters the
// target cannot hold) becomes "?". False only when iconv fails in a way that is not about the
// text; what was appended then stays, the caller drops it.
bool Run(const Converter& conv, std::string_view in, std::string& out) {
  iconv(conv.handle, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  size_t used = out.size();
  // Worst case for our forms: 4 output bytes per input byte (a UTF-16 unit to GB18030).
  out.resize(used + in.size() * 2 + 16);

  bool flushed = false;
  while (!flushed) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    size_t rc;
    if (inLeft > 0) {
      rc = iconv(conv.handle, &inPtr, &inLeft, &outPtr, &outLeft);
    } else {
      rc = iconv(conv.handle, nullptr, nullptr, &outPtr, &outLeft);
      flushed = rc != static_cast<size_t>(-1);
    }
    used = static_cast<size_t>(outPtr - out.data());
    if (rc != static_cast<size_t>(-1)) continue;

    const int err = errno;
    if (err == E2BIG) {
      flushed = false;
      out.resize(out.size() * 2 + 16);
      continue;
    }
    if (err == EILSEQ || err == EINVAL) {
      // EINVAL: the input ends inside a sequence; it is rejected like any other.
      out.resize(used);
      AppendReplacement(out, conv.to);
      used = out.size();
      if (inLeft == 0) break;  // nothing left to skip: do not spin
      const size_t skip = err == EINVAL ? inLeft : RejectedLength(inPtr, inLeft, conv.from);
      inPtr += skip;
      inLeft -= skip;
      iconv(conv.handle, nullptr, nullptr, nullptr, nullptr);
      if (out.size() - used < 16) out.resize(used + in.size() + 16);
      continue;
    }
    out.resize(used);
    return false;
  }
  out.resize(used);
  return true;
}

// One converter per (code page, source form, target form) and thread, opened on first use and
// kept: exports convert every record. A code page iconv refuses is remembered as refused.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (auto& [key, conv] : converters_)
      if (conv.handle != kNoHandle) iconv_close(conv.handle);
  }

  const Converter* Get(int32_t codePage, Form from, Form to) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(codePage)) << 8) |
                         (static_cast<uint64_t>(from) << 4) | static_cast<uint64_t>(to);
    if (last_ != nullptr && lastKey_ == key) return last_->handle == kNoHandle ? nullptr : last_;
    auto [it, inserted] = converters_.try_emplace(key);
    Converter& conv = it->second;
    if (inserted) Open(conv, codePage, from, to);
    lastKey_ = key;
    last_ = &conv;
    return conv.handle == kNoHandle ? nullptr : &conv;
  }

 private:
  static std::string AsciiSample(Form form) {
    std::string sample;
    for (int c = 0; c < 0x80; ++c) {
      sample += static_cast<char>(c);
      if (form == Form::Utf16) sample += '\0';
    }
    return sample;
  }

  static void Open(Converter& conv, int32_t codePage, Form from, Form to) {
    const char* fromName = FormName(from, codePage);
    const char* toName = FormName(to, codePage);
    if (fromName == nullptr || toName == nullptr) return;
    conv.handle = iconv_open(toName, fromName);
    if (conv.handle == kNoHandle) return;
    conv.from = from;
    conv.to = to;
    std::string converted;
    conv.asciiCopies = Run(conv, AsciiSample(from), converted) && converted == AsciiSample(to);
  }

  std::unordered_map<uint64_t, Converter> converters_;
  uint64_t lastKey_ = 0;
  Converter* last_ = nullptr;  // unordered_map nodes keep their address
};

thread_local ConverterCache tConverters;

bool IsAscii(const char* p, size_t n) {
  unsigned char any = 0;
  for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return any < 0x80;
}

bool IsAscii(std::u16string_view text) {
  char16_t any = 0;
  for (char16_t c : text) any |= c;
  return any < 0x80;
}

// Appends the conversion of `in` to `out`; false (and `out` as it was) for an unusable code page.
bool Append(int32_t codePage, Form from, Form to, std::string_view in, std::string& out) {
  const Converter* conv = tConverters.Get(codePage, from, to);
  if (conv == nullptr) return false;
  const size_t before = out.size();
  if (!Run(*conv, in, out)) {
    out.resize(before);
    return false;
  }
  return true;
}

std::string ToUtf16Bytes(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

std::u16string FromUtf16Bytes(std::string_view bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return text;
}

// Bytes to bytes, with the copy for ASCII text.
std::string ConvertBytes(std::string_view in, int32_t codePage, Form from, Form to) {
  if (in.empty()) return {};
  const Converter* conv = tConverters.Get(codePage, from, to);
  if (conv == nullptr) return {};
  if (conv->asciiCopies && IsAscii(in.data(), in.size())) return std::string(in);
  std::string out;
  if (!Append(codePage, from, to, in, out)) return {};
  return out;
}

}  // namespace

int32_t AnsiCodePage() { return gAnsiCodePage.load(std::memory_order_relaxed); }

void SetAnsiCodePage(int32_t codePage) { gAnsiCodePage.store(codePage, std::memory_order_relaxed); }

bool IsValidCodePage(int32_t codePage) {
  return tConverters.Get(codePage, Form::Utf16, Form::CodePage) != nullptr &&
         tConverters.Get(codePage, Form::CodePage, Form::Utf16) != nullptr;
}

std::string WideToCodePage(std::u16string_view text, int32_t codePage) {
  if (text.empty()) return {};
  const Converter* conv = tConverters.Get(codePage, Form::Utf16, Form::CodePage);
  if (conv == nullptr) return {};
  if (conv->asciiCopies && IsAscii(text)) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
    return out;
  }
  // Decomposed letters are composed first, so a code page that holds the composed letter gets it.
  const std::string in =
      HasComposingMark(text) ? ToUtf16Bytes(Precompose(text)) : ToUtf16Bytes(text);
  std::string out;
  if (!Append(codePage, Form::Utf16, Form::CodePage, in, out)) return {};
  return out;
}

std::u16string CodePageToWide(std::string_view bytes, int32_t codePage) {
  if (bytes.empty()) return {};
  const Converter* conv = tConverters.Get(codePage, Form::CodePage, Form::Utf16);
  if (conv == nullptr) return {};
  if (conv->asciiCopies && IsAscii(bytes.data(), bytes.size()))
    return std::u16string(bytes.begin(), bytes.end());
  std::string out;
  if (!Append(codePage, Form::CodePage, Form::Utf16, bytes, out)) return {};
  return FromUtf16Bytes(out);
}

std::string CodePageToUtf8(std::string_view bytes, int32_t codePage) {
  return ConvertBytes(bytes, codePage, Form::CodePage, Form::Utf8);
}

bool AppendCodePageToUtf8(std::string& out, std::string_view bytes, int32_t codePage) {
  if (bytes.empty()) return true;
  const Converter* conv = tConverters.Get(codePage, Form::CodePage, Form::Utf8);
  if (conv == nullptr) return false;
  if (conv->asciiCopies && IsAscii(bytes.data(), bytes.size())) {
    out.append(bytes);
    return true;
  }
  return Append(codePage, Form::CodePage, Form::Utf8, bytes, out);
}

std::string Utf8ToCodePage(std::string_view utf8, int32_t codePage) {
  return ConvertBytes(utf8, codePage, Form::Utf8, Form::CodePage);
}

std::u16string Utf8ToWide(std::string_view utf8) { return CodePageToWide(utf8, 65001); }

std::string WideToUtf8(std::u16string_view text) { return WideToCodePage(text, 65001); }

}  // namespace lithodex
