/*
 * Loads libsigrokdecode at run time, describes its decoders and streams samples through stacks of
 * them. One TLibrary, kept for the life of the process, holds the resolved functions, the
 * descriptions read so far and the sink that the library's callbacks write to. The public
 * functions take its lock and start the library on first need. DecodeStream checks the stacks,
 * builds a session, feeds it chunks and destroys it, which joins the decoder threads; only then
 * does it read the logged errors and detach the sink from the caller's data.
 */
#include "analyzer/srd/SrdLibrary.h"

#include <dlfcn.h>
#include <libsigrokdecode/libsigrokdecode.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "common/Sanitizers.h"
#ifdef RUVA_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace ruva::analyzer::srd::library {

namespace {

// The library and the GLib and Python calls it brings, resolved by name from
// the opened library (its dependencies come with it): nothing of them is
// linked, so programs that decode nothing start without them.
struct TApi {
  // The types come from the library's own headers, so calls through these pointers are checked
  // like direct ones although nothing is linked.
  decltype(&::srd_init) init;
  decltype(&::srd_log_callback_set) logCallbackSet;
  decltype(&::srd_log_loglevel_set) logLevelSet;
  decltype(&::srd_decoder_load) decoderLoad;
  decltype(&::srd_decoder_load_all) decoderLoadAll;
  decltype(&::srd_decoder_list) decoderList;
  decltype(&::srd_decoder_get_by_id) decoderGetById;
  decltype(&::srd_session_new) sessionNew;
  decltype(&::srd_session_start) sessionStart;
  decltype(&::srd_session_metadata_set) sessionMetadataSet;
  decltype(&::srd_session_send) sessionSend;
  decltype(&::srd_session_destroy) sessionDestroy;
  decltype(&::srd_pd_output_callback_add) outputCallbackAdd;
  decltype(&::srd_inst_new) instNew;
  decltype(&::srd_inst_channel_set_all) instChannelSetAll;
  decltype(&::srd_inst_stack) instStack;
  decltype(&::srd_inst_initial_pins_set_all) instInitialPinsSetAll;
  decltype(&::srd_strerror) strerror;
  decltype(&::g_hash_table_new_full) hashTableNewFull;
  decltype(&::g_hash_table_insert) hashTableInsert;
  decltype(&::g_hash_table_destroy) hashTableDestroy;
  decltype(&::g_str_hash) strHash;
  decltype(&::g_str_equal) strEqual;
  decltype(&::g_free) free;
  decltype(&::g_strdup) strdup;
  decltype(&::g_variant_unref) variantUnref;
  decltype(&::g_variant_ref_sink) variantRefSink;
  decltype(&::g_variant_new_int64) variantNewInt64;
  decltype(&::g_variant_new_int32) variantNewInt32;
  decltype(&::g_variant_new_uint64) variantNewUint64;
  decltype(&::g_variant_new_double) variantNewDouble;
  decltype(&::g_variant_new_string) variantNewString;
  decltype(&::g_variant_classify) variantClassify;
  decltype(&::g_variant_get_int64) variantGetInt64;
  decltype(&::g_variant_get_double) variantGetDouble;
  decltype(&::g_variant_get_string) variantGetString;
  decltype(&::g_array_sized_new) arraySizedNew;
  decltype(&::g_array_set_size) arraySetSize;
  decltype(&::g_array_free) arrayFree;
  // The Python entries are typed by hand, since no Python header is included; the int passed
  // between pyGilEnsure and pyGilRelease is the interpreter's lock state.
  int (*pyRunSimpleString)(const char*);
  void (*pyIncRef)(void*);
  void* pyFalse;  // the interpreter's False and True objects
  void* pyTrue;
  int (*pyGilEnsure)();
  void (*pyGilRelease)(int);
};

// What one decode hears from the library: annotations from its decoder
// threads, and the error messages its log gives.
struct TSink {
  // Guards the errors and also serialises the caller's sinks, since annotations, binary output and
  // log messages may come from different threads.
  std::mutex lock;
  const TDecodeSinks* sinks = nullptr;
  // Added to the library's sample numbers, which count from the start of the stream, to give
  // positions in the capture.
  std::uint64_t offset = 0;
  const std::map<std::string, std::vector<int>>* rowsOf = nullptr;  // decoder -> row of class
  std::vector<std::string> errors;
};

// Where both locks are needed, this one is taken before the sink's. Callbacks take only the sink's
// lock, so they can run while a decode holds this one.
struct TLibrary {
  std::mutex lock;  // one session at a time: the library's state is global
  // Set by the first attempt, good or bad. With startError it gives three states: not tried,
  // started (tried and no error) and failed for good.
  bool tried = false;
  std::string startError;
  TApi api{};
  void* handle = nullptr;
  bool allLoaded = false;
  std::vector<TDecoderInfo> catalogue;
  // Entries are never removed, and a std::map does not move its nodes, so the pointers Load hands
  // out stay valid.
  std::map<std::string, TDecoderInfo, std::less<>> described;
  // The library keeps this address from Start on as its log target, so the sink lives here and not
  // in a single decode.
  TSink sink;
};

TLibrary& Library() {
  static TLibrary* library = new TLibrary;  // never destroyed: threads may log late
  return *library;
}

// The first line of the library's message, without its "srd: " frame.
std::string FirstLine(std::string text) {
  // A message "bad input \r\nmore" becomes "bad input": the cut comes first, then the blanks and
  // returns left at its end go.
  if (const auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

// Called by the library on whatever thread logs. Levels grow with detail, so anything above
// SRD_LOG_ERR is dropped; a text longer than the buffer is cut by vsnprintf.
int LogToSink(void* data, int level, const char* format, va_list args) {
  if (level > SRD_LOG_ERR) return SRD_OK;
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  auto* sink = static_cast<TSink*>(data);
  std::lock_guard guard(sink->lock);
  // Only the first message is ever reported, as later ones tend to follow from it; the cap keeps a
  // decoder that fails repeatedly from growing the list.
  if (sink->errors.size() < 16) sink->errors.push_back(FirstLine(buffer));
  return SRD_OK;
}

// F is deduced from the field, so the same template fills function pointers and the addresses of
// the interpreter's True and False objects.
template <class F>
bool Resolve(void* handle, F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(handle, name));
  return f != nullptr;
}

// Stops at the first name that is missing and leaves the fields after it null, so the table may be
// used only when this returns true.
bool ResolveAll(void* h, TApi& a) {
  return Resolve(h, a.init, "srd_init") && Resolve(h, a.logCallbackSet, "srd_log_callback_set") &&
         Resolve(h, a.logLevelSet, "srd_log_loglevel_set") &&
         Resolve(h, a.decoderLoad, "srd_decoder_load") &&
         Resolve(h, a.decoderLoadAll, "srd_decoder_load_all") &&
         Resolve(h, a.decoderList, "srd_decoder_list") &&
         Resolve(h, a.decoderGetById, "srd_decoder_get_by_id") &&
         Resolve(h, a.sessionNew, "srd_session_new") &&
         Resolve(h, a.sessionStart, "srd_session_start") &&
         Resolve(h, a.sessionMetadataSet, "srd_session_metadata_set") &&
         Resolve(h, a.sessionSend, "srd_session_send") &&
         Resolve(h, a.sessionDestroy, "srd_session_destroy") &&
         Resolve(h, a.outputCallbackAdd, "srd_pd_output_callback_add") &&
         Resolve(h, a.instNew, "srd_inst_new") &&
         Resolve(h, a.instChannelSetAll, "srd_inst_channel_set_all") &&
         Resolve(h, a.instStack, "srd_inst_stack") &&
         Resolve(h, a.instInitialPinsSetAll, "srd_inst_initial_pins_set_all") &&
         Resolve(h, a.arraySizedNew, "g_array_sized_new") &&
         Resolve(h, a.arraySetSize, "g_array_set_size") &&
         Resolve(h, a.arrayFree, "g_array_free") && Resolve(h, a.strerror, "srd_strerror") &&
         Resolve(h, a.hashTableNewFull, "g_hash_table_new_full") &&
         Resolve(h, a.hashTableInsert, "g_hash_table_insert") &&
         Resolve(h, a.hashTableDestroy, "g_hash_table_destroy") &&
         Resolve(h, a.strHash, "g_str_hash") && Resolve(h, a.strEqual, "g_str_equal") &&
         Resolve(h, a.free, "g_free") && Resolve(h, a.strdup, "g_strdup") &&
         Resolve(h, a.variantUnref, "g_variant_unref") &&
         Resolve(h, a.variantRefSink, "g_variant_ref_sink") &&
         Resolve(h, a.variantNewInt64, "g_variant_new_int64") &&
         Resolve(h, a.variantNewInt32, "g_variant_new_int32") &&
         Resolve(h, a.variantNewUint64, "g_variant_new_uint64") &&
         Resolve(h, a.variantNewDouble, "g_variant_new_double") &&
         Resolve(h, a.variantNewString, "g_variant_new_string") &&
         Resolve(h, a.variantClassify, "g_variant_classify") &&
         Resolve(h, a.variantGetInt64, "g_variant_get_int64") &&
         Resolve(h, a.variantGetDouble, "g_variant_get_double") &&
         Resolve(h, a.variantGetString, "g_variant_get_string") &&
         Resolve(h, a.pyRunSimpleString, "PyRun_SimpleString") &&
         Resolve(h, a.pyIncRef, "Py_IncRef") && Resolve(h, a.pyFalse, "_Py_FalseStruct") &&
         Resolve(h, a.pyTrue, "_Py_TrueStruct") && Resolve(h, a.pyGilEnsure, "PyGILState_Ensure") &&
         Resolve(h, a.pyGilRelease, "PyGILState_Release");
}

// Python's own output (a decoder's print, a warning) goes nowhere: the
// terminal belongs to the program. Tracebacks reach us through the log.
constexpr const char* kQuietPython =
    "import sys\n"
    "class _RuvaSink:\n"
    "    def write(self, s): return len(s)\n"
    "    def flush(self): pass\n"
    "sys.stdout = _RuvaSink()\n"
    "sys.stderr = _RuvaSink()\n";

// The library's has_channel() returns False (and True) without a new
// reference, so every decoder that asks about an optional channel lowers its
// count by one; at zero the interpreter aborts the process. A large stock of
// references, topped up when it runs low, keeps both objects alive. A Python
// object starts with its count (PyObject_HEAD), which is read to see it.
constexpr std::ptrdiff_t kBoolStock = std::ptrdiff_t{1} << 20;

// The caller must hold the interpreter's lock, as the counts are changed without any other guard.
// The stock is 1048576 and the limit half of it: a count of 500000 is below 524288 and rises to
// 1548576, while one of 600000 is left alone.
void StockBools(const TApi& a) {
  for (void* object : {a.pyFalse, a.pyTrue})
    if (*static_cast<const std::ptrdiff_t*>(object) < kBoolStock / 2)
      for (std::ptrdiff_t i = 0; i < kBoolStock; ++i) a.pyIncRef(object);
}

// Opens and initialises the library once; the lock is held.
bool Start(TLibrary& lib) {
  // A failed start is not repeated: later calls find the same startError and return false at once.
  if (lib.tried) return lib.startError.empty();
  lib.tried = true;
  // Global, as if linked: the interpreter's extension modules (lib-dynload)
  // find its symbols only in the global scope.
  lib.handle = ::dlopen("libsigrokdecode.so.4", RTLD_NOW | RTLD_GLOBAL);
  if (!lib.handle) {
    // dlerror gives its message once and then forgets it, so it is read into a variable before it
    // is tested and used.
    const char* why = ::dlerror();
    lib.startError = std::string("the protocol decoder library is not installed (") +
                     (why ? why : "libsigrokdecode.so.4") + ")";
    return false;
  }
  if (!ResolveAll(lib.handle, lib.api)) {
    lib.startError = "the protocol decoder library lacks a function this program needs";
    return false;
  }
  TApi& a = lib.api;
  // The log is connected before init, so that the reason for a failed init is in the sink when the
  // error text is made below.
  a.logCallbackSet(LogToSink, &lib.sink);
  a.logLevelSet(SRD_LOG_ERR);
#ifdef RUVA_ASAN
  // The interpreter is never finalised (decoder threads may outlive a
  // session); with its own allocator its objects sit in arenas that the leak
  // checker does not scan and all look leaked. On malloc they are reachable.
  ::setenv("PYTHONMALLOC", "malloc", 0);
#endif
  // No site module: the decoders need only the standard library, and site
  // would add milliseconds to every start and run the .pth files of
  // whatever is installed in site-packages.
  if (auto* noSite = static_cast<int*>(::dlsym(lib.handle, "Py_NoSiteFlag"))) *noSite = 1;
  // The interpreter takes SIGINT for itself; the program keeps its own.
  struct sigaction oldInt {};
  ::sigaction(SIGINT, nullptr, &oldInt);
  // A null path means no extra decoder directory; the library then searches its own default
  // places.
  const int rc = a.init(nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  // The logged message says more than the code's text, so it is preferred. The sink is emptied
  // afterwards so that the message is not taken for a later call's error.
  if (rc != SRD_OK) {
    std::lock_guard guard(lib.sink.lock);
    lib.startError = "the protocol decoder library did not start: " +
                     (lib.sink.errors.empty() ? std::string(a.strerror(rc)) : lib.sink.errors[0]);
    lib.sink.errors.clear();
    return false;
  }
  // Both steps below touch interpreter objects and so need its lock. It is given back before
  // returning, because the decoder threads must be able to take it.
  const int gil = a.pyGilEnsure();
  a.pyRunSimpleString(kQuietPython);
  StockBools(a);
  a.pyGilRelease(gil);
  return true;
}

// Copies the texts, so the result does not depend on the library's list. GLib's empty list is a
// null pointer, which gives an empty vector.
std::vector<std::string> Strings(const GSList* l) {
  std::vector<std::string> out;
  for (; l; l = l->next) out.emplace_back(static_cast<const char*>(l->data));
  return out;
}

std::vector<TChannelInfo> Channels(const GSList* l) {
  std::vector<TChannelInfo> out;
  for (; l; l = l->next) {
    const auto* c = static_cast<const srd_channel*>(l->data);
    out.push_back({c->id, c->name, c->desc});
  }
  return out;
}

// Maps the three variant types an option can have here. A null variant or one of another type
// gives nullopt, and InfoOf then skips the value or keeps its placeholder default.
std::optional<TOptionValue> ValueOf(const TApi& a, GVariant* v) {
  if (!v) return std::nullopt;
  switch (a.variantClassify(v)) {
    case G_VARIANT_CLASS_INT64:
      return TOptionValue(static_cast<std::int64_t>(a.variantGetInt64(v)));
    case G_VARIANT_CLASS_DOUBLE:
      return TOptionValue(a.variantGetDouble(v));
    case G_VARIANT_CLASS_STRING:
      return TOptionValue(std::string(a.variantGetString(v, nullptr)));
    default:
      return std::nullopt;
  }
}

// Copies a decoder's description into plain C++ values. Texts that may be null become empty
// strings, so users of TDecoderInfo need no null checks.
TDecoderInfo InfoOf(const TApi& a, const srd_decoder& d) {
  TDecoderInfo info;
  info.id = d.id;
  info.name = d.name ? d.name : "";
  info.longname = d.longname ? d.longname : "";
  info.desc = d.desc ? d.desc : "";
  info.inputs = Strings(d.inputs);
  info.outputs = Strings(d.outputs);
  info.channels = Channels(d.channels);
  info.optionalChannels = Channels(d.opt_channels);
  for (const GSList* l = d.options; l; l = l->next) {
    const auto* o = static_cast<const srd_decoder_option*>(l->data);
    // The default starts as integer 0 and stays so when the library's default cannot be converted.
    // Its type matters beyond the value: CheckStack accepts only option values of the same type.
    TOptionInfo option{o->id, o->desc ? o->desc : "", std::int64_t{0}, {}};
    if (auto def = ValueOf(a, o->def)) option.def = *def;
    for (const GSList* v = o->values; v; v = v->next)
      if (auto value = ValueOf(a, static_cast<GVariant*>(v->data))) option.values.push_back(*value);
    info.options.push_back(std::move(option));
  }
  for (const GSList* l = d.annotations; l; l = l->next) {
    // Each class is a string vector {id, description} (the header's comment
    // says a list; the library builds a vector).
    const auto* pair = static_cast<char* const*>(l->data);
    TAnnotationClassInfo c;
    // The vector ends at its first null entry, so pair[1] may be read only when pair[0] is set.
    if (pair && pair[0]) c.id = pair[0];
    if (pair && pair[0] && pair[1]) c.desc = pair[1];
    info.annotations.push_back(std::move(c));
  }
  for (const GSList* l = d.binary; l; l = l->next) {  // {id, description}, as the classes
    const auto* pair = static_cast<char* const*>(l->data);
    TAnnotationClassInfo c;
    if (pair && pair[0]) c.id = pair[0];
    if (pair && pair[0] && pair[1]) c.desc = pair[1];
    info.binaries.push_back(std::move(c));
  }
  for (const GSList* l = d.annotation_rows; l; l = l->next) {
    const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
    TAnnotationRowInfo row{r->id, r->desc ? r->desc : "", {}};
    // The list stores class numbers in the pointers themselves, not pointers to numbers.
    for (const GSList* c = r->ann_classes; c; c = c->next)
      row.classes.push_back(GPOINTER_TO_INT(c->data));
    info.rows.push_back(std::move(row));
  }
  return info;
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// Returns the first logged message, or the fallback when nothing was logged, and empties the list
// so that the next operation starts without old messages.
std::string TakeError(TLibrary& lib, std::string fallback) {
  std::lock_guard guard(lib.sink.lock);
  std::string message = lib.sink.errors.empty() ? std::move(fallback) : lib.sink.errors[0];
  lib.sink.errors.clear();
  return message;
}

// Loads the decoder unless it is loaded; the lock is held.
TResult<const TDecoderInfo*> Load(TLibrary& lib, std::string_view id) {
  if (!Start(lib)) return Fail(lib.startError);
  // Each decoder is described once; later requests by any caller get the stored entry.
  if (auto it = lib.described.find(id); it != lib.described.end()) return &it->second;
  const std::string name(id);
  // The id ends up as the name of a Python module to import, so only letters, digits and
  // underscores pass. An empty id, or one such as "a.b" or "../x", is refused before the library
  // sees it.
  const bool plausible = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!plausible) return Fail("unknown decoder \"" + name + "\"");
  const srd_decoder* d = lib.api.decoderGetById(name.c_str());
  if (!d) {
    const int rc = lib.api.decoderLoad(name.c_str());
    // Taken after a successful load too, since this also clears the sink. The code's text serves
    // when the library logged nothing.
    const std::string message = TakeError(lib, lib.api.strerror(rc));
    d = rc == SRD_OK ? lib.api.decoderGetById(name.c_str()) : nullptr;
    if (!d) {
      // Only a missing module of the decoder's own name means that the decoder is unknown. If a
      // decoder exists but imports some other module that is missing, the user gets the full
      // message instead.
      if (message.find("No module named '" + name + "'") != std::string::npos)
        return Fail("unknown decoder \"" + name + "\"");
      return Fail("decoder \"" + name + "\" does not load: " + message);
    }
  }
  return &lib.described.emplace(name, InfoOf(lib.api, *d)).first->second;
}

// The new variant has a floating reference, which THashTable::Insert takes over. The order of the
// tests covers the three types of TOptionValue, so the last line can only meet a string.
GVariant* NewVariant(const TApi& a, const TOptionValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return a.variantNewInt64(*i);
  if (const auto* d = std::get_if<double>(&v)) return a.variantNewDouble(*d);
  return a.variantNewString(std::get<std::string>(v).c_str());
}

// Checks one stack against the catalogue; fails with the first fault.
TStatus CheckStack(TLibrary& lib, const TStack& stack, unsigned unitSize,
                   std::vector<const TDecoderInfo*>& infos) {
  // One bit per channel: a unit of 1 byte gives channels 0..7, a unit of 2 bytes 0..15.
  const int channelCount = static_cast<int>(8 * unitSize);
  if (stack.empty()) return Fail("an empty decoder stack");
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const TDecoderSetup& s = stack[i];
    auto loaded = Load(lib, s.id);
    if (!loaded) return Fail(loaded.Error());
    const TDecoderInfo& d = *loaded.Value();
    // Added level by level, so that infos[i - 1] below is the decoder this one stands on.
    // DecodeStream also uses the full list to build its row table.
    infos.push_back(&d);
    for (const auto& [key, value] : s.options) {
      const TOptionInfo* o = d.Option(key);
      if (!o) return Fail("decoder \"" + d.id + "\" has no option \"" + key + "\"");
      // Types are compared without conversion: an integer 5 for an option whose default is 0.5
      // fails with "takes a number".
      if (value.index() != o->def.index())
        return Fail("option \"" + key + "\" of decoder \"" + d.id + "\" takes " + TypeName(o->def));
      // An empty list of values means that the option is not limited to a choice.
      if (!o->values.empty() &&
          std::find(o->values.begin(), o->values.end(), value) == o->values.end()) {
        std::string allowed;
        for (const TOptionValue& v : o->values)
          allowed += (allowed.empty() ? "" : ", ") + OptionText(v);
        return Fail("option \"" + key + "\" of decoder \"" + d.id + "\" takes one of " + allowed);
      }
    }
    // Only the first decoder of a stack reads samples; the ones above it get the output of the
    // decoder below.
    if (i > 0 && !s.channels.empty())
      return Fail("decoder \"" + d.id + "\" is stacked and reads no channels");
    for (const auto& [channel, index] : s.channels) {
      if (d.ChannelIndex(channel) < 0)
        return Fail("decoder \"" + d.id + "\" has no channel \"" + channel + "\"");
      if (index < 0 || index >= channelCount)
        return Fail("channel \"" + channel + "\" of decoder \"" + d.id + "\" must be " +
                    (unitSize == 1 ? std::string("CH0..CH7")
                                   : "a logic channel 0.." + std::to_string(channelCount - 1)));
    }
    for (const auto& [channel, level] : s.initialPins) {
      if (d.ChannelIndex(channel) < 0)
        return Fail("decoder \"" + d.id + "\" has no channel \"" + channel +
                    "\" for an initial pin");
      // 2 is the library's "as the first sample", its default, which the
      // decoder library's own test cases also give.
      if (level != 0 && level != 1 && level != SRD_INITIAL_PIN_SAME_AS_SAMPLE0)
        return Fail("the initial pin of channel \"" + channel + "\" of decoder \"" + d.id +
                    "\" must be 0, 1 or 2 (as the first sample)");
      if (i > 0) return Fail("decoder \"" + d.id + "\" is stacked and has no initial pins");
    }
    // A mapping must name all required channels or be left out entirely. With no mapping at all
    // DecodeStream sets no channels, and the library's own assignment stays in force.
    if (!s.channels.empty())
      for (const TChannelInfo& c : d.channels)
        if (std::none_of(s.channels.begin(), s.channels.end(),
                         [&](const auto& m) { return m.first == c.id; }))
          return Fail("required channel \"" + c.id + "\" of decoder \"" + d.id +
                      "\" is not mapped");
    if (i == 0 && std::find(d.inputs.begin(), d.inputs.end(), "logic") == d.inputs.end())
      return Fail("decoder \"" + d.id + "\" does not read samples; stack it on one that gives " +
                  (d.inputs.empty() ? std::string("its input") : d.inputs[0]));
    if (i > 0) {
      const TDecoderInfo& below = *infos[i - 1];
      // One shared name is enough. A decoder that gives "i2c" fits under one that takes "i2c" or
      // "spi", whatever else either of them lists.
      const bool fits =
          std::any_of(below.outputs.begin(), below.outputs.end(), [&](const auto& out) {
            return std::find(d.inputs.begin(), d.inputs.end(), out) != d.inputs.end();
          });
      if (!fits) {
        auto list = [](const std::vector<std::string>& v) {
          std::string t;
          for (const auto& s : v) t += (t.empty() ? "" : ", ") + s;
          return t.empty() ? std::string("nothing") : t;
        };
        return Fail("decoder \"" + d.id + "\" cannot be stacked on \"" + below.id + "\": \"" +
                    below.id + "\" gives " + list(below.outputs) + ", \"" + d.id + "\" takes " +
                    list(d.inputs));
      }
    }
  }
  return Done();
}

// What every output of the library carries: its samples in the capture and
// the instance that gave it.
template <class T>
T Placed(const srd_proto_data* pdata, const TSink& sink) {
  // Runs on a decoder thread without the sink's lock. That works because offset is set before the
  // session exists and does not change until its threads are joined. With an offset of 1000, an
  // output at 50..60 becomes 1050..1060.
  const srd_decoder_inst* di = pdata->pdo->di;
  T out;
  out.start = pdata->start_sample + sink.offset;
  out.end = pdata->end_sample + sink.offset;
  out.instance = di->inst_id;
  out.decoder = di->decoder->id;
  return out;
}

// The annotation is built before the lock is taken, so threads wait for each other only during the
// caller's sink. That sink must not call back into this library's public functions: DecodeStream
// holds the library's lock until these threads have ended.
void OnAnnotation(srd_proto_data* pdata, void* data) {
  auto* sink = static_cast<TSink*>(data);
  const auto* pda = static_cast<const srd_proto_data_annotation*>(pdata->data);
  auto a = Placed<TAnnotation>(pdata, *sink);
  a.annotationClass = pda->ann_class;
  // A class number outside the table leaves row at its initial value instead of reading past the
  // vector.
  if (auto it = sink->rowsOf->find(a.decoder);
      it != sink->rowsOf->end() && pda->ann_class >= 0 &&
      static_cast<std::size_t>(pda->ann_class) < it->second.size())
    a.row = it->second[static_cast<std::size_t>(pda->ann_class)];
  for (char** t = pda->ann_text; t && *t; ++t) a.texts.emplace_back(*t);
  std::lock_guard guard(sink->lock);
  if (sink->sinks && sink->sinks->annotation) sink->sinks->annotation(a);
}

void OnBinary(srd_proto_data* pdata, void* data) {
  auto* sink = static_cast<TSink*>(data);
  const auto* pdb = static_cast<const srd_proto_data_binary*>(pdata->data);
  auto b = Placed<TBinaryChunk>(pdata, *sink);
  b.binaryClass = pdb->bin_class;
  // Empty output leaves bytes empty, but the chunk is still delivered with its position and class.
  if (pdb->data && pdb->size > 0) b.bytes.assign(pdb->data, pdb->data + pdb->size);
  std::lock_guard guard(sink->lock);
  if (sink->sinks && sink->sinks->binary) sink->sinks->binary(b);
}

// Owns a GLib table from text to variant and destroys it at the end of its scope. The table frees
// its keys with g_free and drops one reference of each value.
struct THashTable {
  const TApi& a;
  GHashTable* table;
  explicit THashTable(const TApi& api)
      : a(api),
        table(api.hashTableNewFull(api.strHash, api.strEqual, api.free,
                                   reinterpret_cast<GDestroyNotify>(api.variantUnref))) {}
  ~THashTable() { a.hashTableDestroy(table); }
  void Insert(const std::string& key, GVariant* v) {
    // The key is copied with g_strdup to match that g_free. Sinking turns the variant's floating
    // reference into the one the table later drops.
    a.hashTableInsert(table, a.strdup(key.c_str()), a.variantRefSink(v));
  }
};

}  // namespace

// The cases follow the order of types in TOptionValue: integer, floating point, text.
std::string TypeName(const TOptionValue& v) {
  switch (v.index()) {
    case 0:
      return "an integer";
    case 1:
      return "a number";
    default:
      return "a text";
  }
}

TResult<std::vector<TDecoderInfo>> Catalogue() {
  TLibrary& lib = Library();
  std::lock_guard guard(lib.lock);
  if (!Start(lib)) return Fail(lib.startError);
  // Loading all decoders is slow work done once; after that the sorted list is returned as a copy.
  if (!lib.allLoaded) {
    // A decoder that does not load is left out; the others are listed.
    lib.api.decoderLoadAll();
    // Messages of decoders that failed to load are thrown away here; otherwise the next Load would
    // report the first of them as its own.
    TakeError(lib, {});
    for (const GSList* l = lib.api.decoderList(); l; l = l->next) {
      const auto* d = static_cast<const srd_decoder*>(l->data);
      auto it = lib.described.find(std::string_view(d->id));
      // A decoder described earlier by Load keeps its entry, so pointers to it stay good.
      if (it == lib.described.end()) it = lib.described.emplace(d->id, InfoOf(lib.api, *d)).first;
      lib.catalogue.push_back(it->second);
    }
    std::sort(lib.catalogue.begin(), lib.catalogue.end(),
              [](const auto& x, const auto& y) { return x.id < y.id; });
    lib.allLoaded = true;
  }
  return lib.catalogue;
}

TResult<TDecoderInfo> Describe(std::string_view id) {
  TLibrary& lib = Library();
  std::lock_guard guard(lib.lock);
  auto loaded = Load(lib, id);
  if (!loaded) return Fail(loaded.Error());
  // Returns a copy, since the lock that guards the stored entry ends with this function.
  return *loaded.Value();
}

// Holds the library's lock from the checks to the end, so decodes run one after another and
// Describe or Catalogue wait for a running one. Errors come back in the result, together with the
// instance names made so far.
TStreamResult DecodeStream(std::span<const TStack> stacks, const TStreamInput& input,
                           const TDecodeSinks& sinks, const TDecodeLimits& limits) {
  TStreamResult result;
  TLibrary& lib = Library();
  std::lock_guard guard(lib.lock);
  if (stacks.empty()) {
    result.error = "no decoder given";
    return result;
  }
  if (input.unitSize == 0 || input.unitSize > 8) {
    result.error = "a sample of " + std::to_string(input.unitSize) + " bytes cannot be decoded";
    return result;
  }
  // The annotation callback reads this local table through the sink, so it must outlive the
  // decoder threads; they are joined before the function returns.
  std::map<std::string, std::vector<int>> rowsOf;
  for (const TStack& stack : stacks) {
    std::vector<const TDecoderInfo*> infos;
    // All stacks are checked before a session is made, so a bad one can return here with nothing
    // to tear down.
    if (const TStatus checked = CheckStack(lib, stack, input.unitSize, infos); !checked) {
      result.error = checked.Error();
      return result;
    }
    for (const TDecoderInfo* d : infos) {
      std::vector<int>& rows = rowsOf[d->id];
      // A decoder used twice refills the same entry; without the clear its rows would be listed
      // twice.
      rows.clear();
      for (std::size_t c = 0; c < d->annotations.size(); ++c)
        rows.push_back(d->RowOfClass(static_cast<int>(c)));
    }
  }
  // The table is filled by now: each stack passed its check, which loads at least one decoder and
  // so starts the library.
  const TApi& a = lib.api;
  {
    std::lock_guard sinkGuard(lib.sink.lock);
    lib.sink.errors.clear();
    lib.sink.sinks = &sinks;
    lib.sink.offset = input.firstSample;
    lib.sink.rowsOf = &rowsOf;
  }
  srd_session* session = nullptr;
  // The library's own message, logged by a decoder thread, may come after
  // the call returns: it is taken once the threads are joined.
  auto fail = [&](const std::string& what, int rc) { result.error = what + ": " + a.strerror(rc); };
  int rc = a.sessionNew(&session);
  if (rc != SRD_OK) {
    fail("no decoder session", rc);
    // The sink outlives this call, but sinks and rowsOf point to data that does not, so they are
    // reset on this early exit too.
    std::lock_guard sinkGuard(lib.sink.lock);
    lib.sink.sinks = nullptr;
    lib.sink.rowsOf = nullptr;
    return result;
  }
  for (const TStack& stack : stacks) {
    srd_decoder_inst* below = nullptr;
    std::vector<std::string>& ids = result.instances.emplace_back();
    for (const TDecoderSetup& s : stack) {
      THashTable options(a);  // an empty table, not none: only then do defaults apply
      for (const auto& [key, value] : s.options) options.Insert(key, NewVariant(a, value));
      srd_decoder_inst* di = a.instNew(session, s.id.c_str(), options.table);
      // instNew reports failure only by a null pointer, so a general code is given; a logged
      // message replaces the text at the end.
      if (!di) {
        fail("decoder \"" + s.id + "\" did not start", SRD_ERR_ARG);
        // Leaves only this stack. The test after the inner loop ends the outer one, and control
        // still reaches sessionDestroy, which frees the instances already made.
        break;
      }
      ids.emplace_back(di->inst_id);
      if (!s.channels.empty()) {
        THashTable channels(a);
        for (const auto& [channel, index] : s.channels)
          channels.Insert(channel, a.variantNewInt32(index));
        if ((rc = a.instChannelSetAll(di, channels.table)) != SRD_OK) {
          fail("decoder \"" + s.id + "\" channels", rc);
          break;
        }
      }
      if (!s.initialPins.empty()) {
        // Every channel as its first sample unless given (the library's default).
        const auto n = static_cast<guint>(std::max(di->dec_num_channels, 0));
        GArray* pins = a.arraySizedNew(FALSE, TRUE, sizeof(std::uint8_t), n);
        a.arraySetSize(pins, n);
        // The array has one byte per channel of the instance. With three channels and only the
        // second given as 1, it becomes 2, 1, 2.
        for (guint c = 0; c < n; ++c) pins->data[c] = SRD_INITIAL_PIN_SAME_AS_SAMPLE0;
        // Cannot fail here: CheckStack has loaded this decoder, so the stored entry is found.
        const TDecoderInfo& d = *Load(lib, s.id).Value();
        for (const auto& [channel, level] : s.initialPins)
          if (const int c = d.ChannelIndex(channel); c >= 0 && static_cast<guint>(c) < n)
            pins->data[c] = static_cast<char>(level);
        rc = a.instInitialPinsSetAll(di, pins);
        a.arrayFree(pins, TRUE);
        if (rc != SRD_OK) {
          fail("decoder \"" + s.id + "\" initial pins", rc);
          break;
        }
      }
      // The first decoder has none below it and is fed by the session; each later one is attached
      // to its predecessor.
      if (below && (rc = a.instStack(session, below, di)) != SRD_OK) {
        fail("decoder \"" + s.id + "\" does not stack", rc);
        break;
      }
      below = di;
    }
    if (!result.Ok()) break;
  }
  if (result.Ok()) {
    // After the instances exist: the rate reaches only those.
    if (input.sampleRate)
      rc =
          a.sessionMetadataSet(session, SRD_CONF_SAMPLERATE, a.variantNewUint64(*input.sampleRate));
    // rc is SRD_OK on entry, and each step runs only if the one before it succeeded, so the first
    // failure is the one reported. Rate and callbacks are in place before the session starts.
    if (rc == SRD_OK) rc = a.outputCallbackAdd(session, SRD_OUTPUT_ANN, OnAnnotation, &lib.sink);
    if (rc == SRD_OK && sinks.binary)
      rc = a.outputCallbackAdd(session, SRD_OUTPUT_BINARY, OnBinary, &lib.sink);
    if (rc == SRD_OK) {
#ifdef RUVA_ASAN
      // The library frees neither the name nor the description of a meta
      // output (uart's bitrate) that a decoder registers when it starts.
      __lsan::ScopedDisabler libraryLeaksMetaNames;
#endif
      rc = a.sessionStart(session);
    }
    if (rc != SRD_OK) fail("the decoders did not start", rc);
  }
  // Chunks until the end, an error, or a decoder that ends the decode (its
  // decode() returns: the library answers with a failure it logs nothing for;
  // real faults are logged).
  const auto began = std::chrono::steady_clock::now();
  // Counts samples from the start of this stream, not of the capture; Placed adds firstSample to
  // the outputs.
  std::uint64_t sent = 0;
  while (result.Ok() && rc == SRD_OK) {
    if (limits.cancel && limits.cancel->load()) {
      result.cancelled = true;
      result.error = "the decode was cancelled";
      break;
    }
    // A limit of 0 or less means none. Cancel and time are looked at only between chunks, so the
    // size of the chunks decides how soon a decode stops.
    if (limits.timeoutSeconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >
            limits.timeoutSeconds) {
      result.timedOut = true;
      result.error = "the decode was stopped after " + SecondsText(limits.timeoutSeconds);
      break;
    }
    // Without a source the stream counts as empty: the session starts and ends with no samples.
    // The source runs under the library's lock, so it must not call this library's public
    // functions.
    auto chunk = input.next
                     ? input.next()
                     : TResult<std::span<const std::uint8_t>>(std::span<const std::uint8_t>());
    if (!chunk) {
      result.error = chunk.Error();
      break;
    }
    const auto bytes = chunk.Value();
    if (bytes.empty()) break;
    // Whole samples only: 7 bytes with a unit of 2 count as 3 samples, and 6 bytes are sent. The
    // end passed to the library is the first sample after the chunk.
    const std::uint64_t n = bytes.size() / input.unitSize;
    rc = a.sessionSend(session, sent, sent + n, bytes.data(), n * input.unitSize, input.unitSize);
    sent += n;
  }
  a.sessionDestroy(session);  // joins the decoder threads
  {
    const int gil = a.pyGilEnsure();
    // Done after every decode, because the decoders that just ran may have used up part of the
    // stock.
    StockBools(a);
    a.pyGilRelease(gil);
  }
  std::lock_guard sinkGuard(lib.sink.lock);
  // A logged fault replaces the general text set earlier. After a timeout or a cancel the reason
  // is already known, and it must not be hidden by a message the stop itself may have caused.
  if (!lib.sink.errors.empty() && !result.timedOut && !result.cancelled)
    result.error = lib.sink.errors[0];
  lib.sink.errors.clear();
  lib.sink.sinks = nullptr;
  lib.sink.rowsOf = nullptr;
  return result;
}

void Open() {
  TLibrary& lib = Library();
  std::lock_guard guard(lib.lock);
  // The outcome is not returned here; it is kept in the library, and later calls report a failure.
  Start(lib);
}

bool Started() {
  TLibrary& lib = Library();
  std::lock_guard guard(lib.lock);
  // Only looks at the state and never starts the library, so it is false before the first attempt
  // as well as after a failed one.
  return lib.tried && lib.startError.empty();
}

}  // namespace ruva::analyzer::srd::library
