// Windows-side tests of the shader assembler under Wine: its encoding constants against the
// Direct3D 8 headers, its tokens against Wine's d3dx9 assembler for every corpus program,
// and a real d3d8 device accepting every corpus program.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "gfx/ShaderAssembler.h"

namespace {

namespace st = ShaderToken;

// The portable encoding constants are those of the Direct3D 8 headers.
static_assert(st::kVertexVersion11 == D3DVS_VERSION(1, 1), "vs version");
// These checks run at compile time: a constant that departs from the headers stops the build
// before any test runs.
static_assert(st::kPixelVersion14 == D3DPS_VERSION(1, 4), "ps version");
static_assert(st::kEnd == D3DVS_END(), "end token");
static_assert(st::kNop == D3DSIO_NOP && st::kMov == D3DSIO_MOV && st::kAdd == D3DSIO_ADD &&
                  st::kSub == D3DSIO_SUB && st::kMad == D3DSIO_MAD && st::kMul == D3DSIO_MUL &&
                  st::kRcp == D3DSIO_RCP && st::kRsq == D3DSIO_RSQ && st::kDp3 == D3DSIO_DP3 &&
                  st::kDp4 == D3DSIO_DP4 && st::kMin == D3DSIO_MIN && st::kMax == D3DSIO_MAX &&
                  st::kSlt == D3DSIO_SLT && st::kSge == D3DSIO_SGE && st::kExp == D3DSIO_EXP &&
                  st::kLog == D3DSIO_LOG && st::kLit == D3DSIO_LIT && st::kDst == D3DSIO_DST &&
                  st::kLrp == D3DSIO_LRP && st::kFrc == D3DSIO_FRC && st::kM4x4 == D3DSIO_M4x4 &&
                  st::kM4x3 == D3DSIO_M4x3 && st::kM3x4 == D3DSIO_M3x4 && st::kM3x3 == D3DSIO_M3x3 &&
                  st::kM3x2 == D3DSIO_M3x2,
              "arithmetic opcodes");
static_assert(st::kTexCoord == D3DSIO_TEXCOORD && st::kTexKill == D3DSIO_TEXKILL && st::kTex == D3DSIO_TEX &&
                  st::kExpp == D3DSIO_EXPP && st::kLogp == D3DSIO_LOGP && st::kCnd == D3DSIO_CND &&
                  st::kDef == D3DSIO_DEF && st::kTexDepth == D3DSIO_TEXDEPTH && st::kCmp == D3DSIO_CMP &&
                  st::kBem == D3DSIO_BEM && st::kPhase == D3DSIO_PHASE && st::kComment == D3DSIO_COMMENT &&
                  st::kOpcodeMask == D3DSI_OPCODE_MASK && st::kCoIssue == D3DSI_COISSUE,
              "texture and other opcodes");
// The portable register types are plain numbers, while the header's values already sit in their
// bit position, hence the shift on each.
static_assert((st::kRegTemp << st::kRegTypeShift) == D3DSPR_TEMP &&
                  (st::kRegInput << st::kRegTypeShift) == D3DSPR_INPUT &&
                  (st::kRegConst << st::kRegTypeShift) == D3DSPR_CONST &&
                  (st::kRegAddr << st::kRegTypeShift) == D3DSPR_ADDR &&
                  (st::kRegTexture << st::kRegTypeShift) == D3DSPR_TEXTURE &&
                  (st::kRegRastOut << st::kRegTypeShift) == D3DSPR_RASTOUT &&
                  (st::kRegAttrOut << st::kRegTypeShift) == D3DSPR_ATTROUT &&
                  (st::kRegTexCrdOut << st::kRegTypeShift) == D3DSPR_TEXCRDOUT &&
                  st::kRegTypeMask == D3DSP_REGTYPE_MASK,
              "register types");
static_assert(st::kRastPosition == D3DSRO_POSITION && st::kRastFog == D3DSRO_FOG &&
                  st::kRastPointSize == D3DSRO_POINT_SIZE,
              "rasteriser outputs");
// Some portable constants are kept in place and others as unshifted values with a separate shift,
// so each is compared in the form the header uses.
static_assert(st::kWriteMaskAll == D3DSP_WRITEMASK_ALL && (1u << st::kWriteMaskShift) == D3DSP_WRITEMASK_0 &&
                  (st::kDstModSaturate << st::kDstModShift) == D3DSPDM_SATURATE &&
                  st::kDstShiftShift == D3DSP_DSTSHIFT_SHIFT && st::kSwizzleShift == D3DSP_SWIZZLE_SHIFT &&
                  (st::kNoSwizzle << st::kSwizzleShift) == D3DSP_NOSWIZZLE &&
                  st::kAddrRelative == D3DVS_ADDRMODE_RELATIVE && st::kSrcModShift == D3DSP_SRCMOD_SHIFT,
              "parameter fields");
static_assert((st::kSrcNeg << st::kSrcModShift) == D3DSPSM_NEG && (st::kSrcBias << st::kSrcModShift) == D3DSPSM_BIAS &&
                  (st::kSrcBiasNeg << st::kSrcModShift) == D3DSPSM_BIASNEG &&
                  (st::kSrcSign << st::kSrcModShift) == D3DSPSM_SIGN &&
                  (st::kSrcSignNeg << st::kSrcModShift) == D3DSPSM_SIGNNEG &&
                  (st::kSrcComp << st::kSrcModShift) == D3DSPSM_COMP && (st::kSrcX2 << st::kSrcModShift) == D3DSPSM_X2 &&
                  (st::kSrcX2Neg << st::kSrcModShift) == D3DSPSM_X2NEG &&
                  (st::kSrcDz << st::kSrcModShift) == D3DSPSM_DZ && (st::kSrcDw << st::kSrcModShift) == D3DSPSM_DW,
              "source modifiers");
// One constant for register 7 gives 0x82000007: token type 4 in the top three bits, count 1 from
// bit 25, and the register number in the low bits. runOracle builds its declaration tokens by the
// same formula.
static_assert(((st::kDeclConstMem << st::kDeclTokenTypeShift) | (1u << st::kDeclConstCountShift) | 7u) ==
                  D3DVSD_CONST(7, 1),
              "declaration constant token");

constexpr uint32_t kDcl = 31;  // Direct3D 9 only: input declaration

using Tokens = std::vector<uint32_t>;

// The name carries no folder, and the tests for single programs look files up by it. The text is
// the file's bytes as they are on disk.
struct CorpusFile {
  std::string name;
  std::string text;
};

// The corpus, and the programs the saver ships.
std::vector<CorpusFile> corpus() {
  std::vector<CorpusFile> out;
  for (const char* folder : {"/tests/data/shaders/", "/resources/"}) {
  // Wine maps drive Z: to the root of the Unix file system by default, so the source directory has
  // to be an absolute Unix path. The loop below turns its slashes into backslashes.
  std::string dir = std::string("Z:") + VELLMAR_SOURCE_DIR + folder;
  for (char& c : dir)
    if (c == '/') c = '\\';
  for (const char* pattern : {"*.vsh", "*.psh"}) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + pattern).c_str(), &fd);
    // A folder without a match for this pattern is skipped silently. The tests that walk the whole
    // corpus therefore demand at least four files, or a wrong path would pass as an empty loop.
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      std::string path = dir + fd.cFileName, text;
      if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
      }
      out.push_back({fd.cFileName, text});
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  }
  return out;
}

// The set keeps the inputs free of duplicates and in ascending order, which fixes the order of the
// dcl lines and of the declaration tokens made from it.
struct Assembled {
  Tokens tokens;
  Tokens constants;  // vertex def constants as declaration tokens
  std::set<uint32_t> inputs;  // v registers read (vertex programs)
};

// Assembles the text, then walks the finished tokens to collect the vertex inputs. An assembly
// error fails the test through EXPECT but still returns what was produced, so callers check for an
// empty stream before they read its first token.
Assembled assembleOurs(const CorpusFile& f) {
  Assembled a;
  std::string error;
  EXPECT_EQ(0, assembleShader(f.text.data(), f.text.size(), a.tokens, error, &a.constants)) << error;
  // Parameters have bit 31 set; def (pixel programs) carries four raw values.
  for (size_t i = 1; i < a.tokens.size();) {
    // Token 0 is the version, so the walk starts at 1 and expects an opcode here on each pass. The
    // end token takes the same path as an opcode without parameters.
    uint32_t op = a.tokens[i] & st::kOpcodeMask;
    ++i;
    if (op == st::kDef) {
      // Skips the destination and four floats by count, because bit 31 of a float is its sign: 1.0
      // (0x3F800000) would pass for an opcode and -1.0 (0xBF800000) for a parameter.
      i += 5;
      continue;
    }
    // Collects the register number of each parameter of the input type. Pixel programs are left
    // out because their v registers are interpolated colours, not vertex inputs.
    for (; i < a.tokens.size() && (a.tokens[i] & st::kParamBit); ++i)
      if (((a.tokens[i] & st::kRegTypeMask) >> st::kRegTypeShift) == st::kRegInput &&
          a.tokens[0] == st::kVertexVersion11)
        a.inputs.insert(a.tokens[i] & st::kRegNumMask);
  }
  return a;
}

// Wine's d3dx9 assembler, looked up at run time. Its buffers are COM objects; they are
// reached through a plain table of function pointers (an abstract class here would let the
// compiler assume that no object of it can exist).
struct XBuffer;
// The slots have to stay in the order of the COM interface, the three IUnknown methods first,
// because a call goes by position and not by name. Each function takes the object itself as its
// first argument.
struct XBufferVtbl {
  HRESULT(WINAPI* QueryInterface)(XBuffer*, REFIID, void**);
  ULONG(WINAPI* AddRef)(XBuffer*);
  ULONG(WINAPI* Release)(XBuffer*);
  void*(WINAPI* GetBufferPointer)(XBuffer*);
  DWORD(WINAPI* GetBufferSize)(XBuffer*);
};
// A COM object begins with the pointer to its function table, the only part read here. Objects
// come from the assembler and are given back through Release.
struct XBuffer {
  const XBufferVtbl* vtbl;
};
typedef HRESULT(WINAPI* AssembleFn)(const char*, UINT, const void*, void*, DWORD, XBuffer**, XBuffer**);

// Holds Wine's result brought into the same shape as Assembled, so that the two can be compared
// word by word.
struct Oracle {
  Tokens tokens;     // the Direct3D 9 stream less dcl, def (vertex) and comments
  Tokens constants;  // vertex defs in declaration form
  int dcls = 0;
  int comments = 0;
};

// A Direct3D 9 vs_1_1 program declares its inputs in the text; Direct3D 8 binds them in the
// vertex declaration. Gives the text one dcl per input read, right after the version line.
std::string withInputDeclarations(const std::string& text, const std::set<uint32_t>& inputs) {
  std::string decls;
  // Inputs 0 and 3 give "dcl_texcoord0 v0" and "dcl_texcoord3 v3". The usage has no effect on the
  // comparison, since runOracle drops these instructions; the index keeps each declaration
  // distinct.
  for (uint32_t v : inputs) decls += "dcl_texcoord" + std::to_string(v) + " v" + std::to_string(v) + "\n";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    // The start of the next line, or the end of the text if the last line has no line break. In
    // that case the return below adds one, or the first dcl would run into the version line.
    size_t next = eol == std::string::npos ? text.size() : eol + 1;
    size_t first = text.find_first_not_of(" \t", pos);
    // Only leading blanks may stand before the version. Comment lines above it do not match and
    // are passed over.
    if (first != std::string::npos && first < next && text.compare(first, 6, "vs.1.1") == 0)
      return text.substr(0, next) + (eol == std::string::npos ? "\n" : "") + decls + text.substr(next);
    pos = next;
  }
  // Marks the test as failed without leaving the function, which still has to return a string.
  ADD_FAILURE() << "no version line";
  return text;
}

// Assembles the text with Wine and sorts the instructions into o: dcl and comments are only
// counted, vertex defs become declaration constants, and the rest is copied. Returns false, with
// the assembler's message where there is one, when no code came out.
bool runOracle(AssembleFn assemble, const std::string& text, Oracle& o, std::string& message) {
  XBuffer* code = nullptr;
  XBuffer* errors = nullptr;
  HRESULT hr = assemble(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &errors);
  // Handled before the result is looked at, so the buffer is released on success as well. The
  // message is copied into the string first, because its memory goes with the buffer.
  if (errors) {
    message = static_cast<const char*>(errors->vtbl->GetBufferPointer(errors));
    errors->vtbl->Release(errors);
  }
  if (FAILED(hr) || !code) return false;
  const uint32_t* t = static_cast<const uint32_t*>(code->vtbl->GetBufferPointer(code));
  size_t n = code->vtbl->GetBufferSize(code) / 4;
  bool vertex = n > 0 && t[0] == st::kVertexVersion11;
  size_t i = 0;
  if (n) o.tokens.push_back(t[i++]);
  while (i < n && t[i] != st::kEnd) {
    uint32_t op = t[i] & st::kOpcodeMask;
    if (op == st::kComment) {  // comment: its size in dwords in bits 16-30
      ++o.comments;
      // Skips the opcode and its data by length: 0x0003FFFE has length 3 and moves on by 4. The
      // data may hold any bits, so testing for the parameter bit would not find its end.
      i += 1 + ((t[i] >> 16) & 0x7FFF);
      continue;
    }
    size_t end = i + 1;
    // A def is six tokens long: opcode, destination and four floats, whose bit 31 is a sign and no
    // parameter mark.
    if (op == st::kDef) end += 5;
    else
      while (end < n && (t[end] & st::kParamBit)) ++end;
    // Only a def can reach past the buffer, as the other branch stops at n. The walk ends before
    // missing values are read.
    if (end > n) break;
    // Direct3D 8 code has no such instruction. The count is compared later with the number of
    // lines that were added to the text.
    if (op == kDcl) {
      ++o.dcls;
    } else if (op == st::kDef && vertex) {
      // A def of c7 becomes 0x82000007 followed by its four raw floats, which is the form that
      // CreateVertexShader takes in a declaration.
      o.constants.push_back((st::kDeclConstMem << st::kDeclTokenTypeShift) | (1u << st::kDeclConstCountShift) |
                            (t[i + 1] & st::kRegNumMask));
      o.constants.insert(o.constants.end(), t + i + 2, t + end);
    } else {
      // A pixel program's def lands here too, since it stays part of the code in Direct3D 8.
      o.tokens.insert(o.tokens.end(), t + i, t + end);
    }
    i = end;
  }
  // The loop stops in front of the end token, so it is added here; our stream carries one as well.
  if (i < n) o.tokens.push_back(t[i]);
  // t points into this buffer, so it is released only after the last token has been copied.
  code->vtbl->Release(code);
  return true;
}

// Each program goes through both assemblers, with the inputs found in our tokens supplying the
// declarations that Wine needs, and the two results have to agree exactly.
TEST(shaderasm_oracle, CorpusMatchesWineD3DX9) {
  HMODULE d3dx = LoadLibraryA("d3dx9_36.dll");
  ASSERT_NE(nullptr, d3dx);
  AssembleFn assemble = reinterpret_cast<AssembleFn>(reinterpret_cast<void*>(GetProcAddress(d3dx, "D3DXAssembleShader")));
  ASSERT_NE(nullptr, assemble);
  std::vector<CorpusFile> files = corpus();
  ASSERT_GE(files.size(), 4u);
  for (const CorpusFile& f : files) {
    SCOPED_TRACE(f.name);
    Assembled ours = assembleOurs(f);
    bool vertex = !ours.tokens.empty() && ours.tokens[0] == st::kVertexVersion11;
    std::string text = vertex ? withInputDeclarations(f.text, ours.inputs) : f.text;
    Oracle o;
    std::string message;
    ASSERT_TRUE(runOracle(assemble, text, o, message)) << message;
    EXPECT_EQ(0, o.comments);
    // Shows that each added declaration came back as one dcl and was taken out, and that pixel
    // programs have none.
    EXPECT_EQ(vertex ? static_cast<int>(ours.inputs.size()) : 0, o.dcls);
    // Stops the test on unequal lengths, because the loop below indexes both streams with one
    // counter.
    ASSERT_EQ(o.tokens.size(), ours.tokens.size());
    for (size_t i = 0; i < o.tokens.size(); ++i)
      EXPECT_EQ(o.tokens[i], ours.tokens[i]) << "token " << i;
    // Compared as 32-bit words, so the floats have to agree to the last bit and the defs have to
    // come in the same order. For pixel programs both lists have to be empty.
    EXPECT_EQ(o.constants, ours.constants);
  }
  FreeLibrary(d3dx);
}

// A windowed d3d8 device on a small window of our own.
class shaderasm_device : public ::testing::Test {
 protected:
  // Each step stores its result in a member as soon as it succeeds, so TearDown can release what
  // exists after a failure halfway.
  void SetUp() override {
    module_ = LoadLibraryA("d3d8.dll");
    ASSERT_NE(nullptr, module_);
    typedef IDirect3D8*(WINAPI * CreateFn)(UINT);
    CreateFn create = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(module_, "Direct3DCreate8")));
    ASSERT_NE(nullptr, create);
    d3d_ = create(220);
    ASSERT_NE(nullptr, d3d_);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ShaderAsmTestWindow";
    // Not checked: a later test in the same process finds the class registered already, and the
    // window can still be created from it. A real failure shows up in the check of window_.
    RegisterClassA(&wc);
    window_ = CreateWindowA("ShaderAsmTestWindow", "shaderasm", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                            wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window_);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(D3D_OK, d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode));
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // A windowed Direct3D 8 device needs a back buffer in the format of the current desktop mode.
    pp.BackBufferFormat = mode.Format;
    pp.hDeviceWindow = window_;
    ASSERT_EQ(D3D_OK, d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_));
    D3DCAPS8 caps;
    ASSERT_EQ(D3D_OK, device_->GetDeviceCaps(&caps));
    // The low word holds major and minor version, so 0x0101 is 1.1 and 0x0104 below is 1.4. A
    // device short of these would refuse the programs through no fault of the assembler.
    ASSERT_GE(caps.VertexShaderVersion & 0xFFFF, 0x0101u);
    ASSERT_GE(caps.PixelShaderVersion & 0xFFFF, 0x0104u);
  }
  void TearDown() override {
    // Release returns the references that remain. The order matters: the device goes before its
    // window, and the DLL is unloaded last because the code of both objects lives in it.
    if (device_) EXPECT_EQ(device_->Release(), 0u) << "a shader or buffer of the test still holds the device";
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
    if (module_) FreeLibrary(module_);
  }

  // Stream 0 with one float3 per input read, the program's def constants, end.
  static Tokens declaration(const Assembled& a) {
    Tokens d = {D3DVSD_STREAM(0)};
    // Inputs 0 and 3 without constants give 0x20000000, 0x40020000, 0x40020003, 0xFFFFFFFF.
    for (uint32_t v : a.inputs) d.push_back(D3DVSD_REG(v, D3DVSDT_FLOAT3));
    d.insert(d.end(), a.constants.begin(), a.constants.end());
    d.push_back(D3DVSD_END());
    return d;
  }

  // Only acceptance is of interest, so a shader that was created is deleted at once and the
  // device's result is returned.
  HRESULT createVertex(const Tokens& decl, const Tokens& code) {
    DWORD handle = 0;
    HRESULT hr = device_->CreateVertexShader(reinterpret_cast<const DWORD*>(decl.data()),
                                             reinterpret_cast<const DWORD*>(code.data()), &handle, 0);
    if (SUCCEEDED(hr)) device_->DeleteVertexShader(handle);
    return hr;
  }
  HRESULT createPixel(const Tokens& code) {
    DWORD handle = 0;
    HRESULT hr = device_->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &handle);
    if (SUCCEEDED(hr)) device_->DeletePixelShader(handle);
    return hr;
  }

  HMODULE module_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(shaderasm_device, AcceptsEveryCorpusProgram) {
  std::vector<CorpusFile> files = corpus();
  ASSERT_GE(files.size(), 4u);
  for (const CorpusFile& f : files) {
    SCOPED_TRACE(f.name);
    Assembled a = assembleOurs(f);
    // Has to stop the test here, because the next line reads the first token to choose between
    // vertex and pixel program.
    ASSERT_FALSE(a.tokens.empty());
    if (a.tokens[0] == st::kVertexVersion11)
      EXPECT_EQ(D3D_OK, createVertex(declaration(a), a.tokens));
    else
      EXPECT_EQ(D3D_OK, createPixel(a.tokens));
  }
}

// The water program binds exactly the ocean surface's five-register declaration.
TEST_F(shaderasm_device, WaterProgramTakesTheOceanDeclaration) {
  for (const CorpusFile& f : corpus()) {
    if (f.name != "vs_water.vsh") continue;
    Assembled a = assembleOurs(f);
    EXPECT_EQ((std::set<uint32_t>{0, 3, 5, 7, 8}), a.inputs);
    // Stream 0, then a float3 for each of registers 0, 3, 5, 7 and 8, then the end token. Equality
    // with declaration(a) also proves that the program has no def constants, as they would stand
    // before the end.
    const Tokens ocean = {0x20000000, 0x40020000, 0x40020003, 0x40020005, 0x40020007, 0x40020008, 0xFFFFFFFF};
    EXPECT_EQ(ocean, declaration(a));
    EXPECT_EQ(D3D_OK, createVertex(ocean, a.tokens));
    return;
  }
  FAIL() << "vs_water.vsh not found";
}

// The ocean's vertex program reads exactly the five registers of the ocean surface's
// declaration and runs with it; its pixel program runs too.
TEST_F(shaderasm_device, OceanProgramsTakeTheOceanDeclaration) {
  int found = 0;
  const Tokens ocean = {0x20000000, 0x40020000, 0x40020003, 0x40020005, 0x40020007, 0x40020008, 0xFFFFFFFF};
  for (const CorpusFile& f : corpus()) {
    if (f.name == "OceanWater.vsh") {
      Assembled a = assembleOurs(f);
      EXPECT_EQ((std::set<uint32_t>{0, 3, 5, 7, 8}), a.inputs);
      // The fixed declaration has no room for constants, so a def in the program would be lost.
      EXPECT_TRUE(a.constants.empty());
      EXPECT_EQ(D3D_OK, createVertex(ocean, a.tokens));
      ++found;
    } else if (f.name == "OceanWater.psh") {
      EXPECT_EQ(D3D_OK, createPixel(assembleOurs(f).tokens));
      ++found;
    }
  }
  // Both files have to turn up exactly once; a second copy in the other corpus folder would raise
  // the count too.
  EXPECT_EQ(2, found);
}

// The device really judges the streams: a pixel stream handed over as vertex code, and a
// stream of an unknown version, are refused.
TEST_F(shaderasm_device, RefusesStreamsItCannotRun) {
  std::string error;
  Tokens ps, vs;
  const char psText[] = "ps.1.4\ntexld r0, t0\nmov r0, r0\n";
  const char vsText[] = "vs.1.1\nm4x4 oPos, v0, c0\n";
  // sizeof counts the terminating zero, which is not part of the program text.
  ASSERT_EQ(0, assembleShader(psText, sizeof psText - 1, ps, error));
  ASSERT_EQ(0, assembleShader(vsText, sizeof vsText - 1, vs, error));
  const Tokens decl = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  // Both streams are first accepted in their proper role, so the refusals that follow come from
  // the mix-up and not from a faulty stream or declaration.
  EXPECT_EQ(D3D_OK, createVertex(decl, vs));
  EXPECT_EQ(D3D_OK, createPixel(ps));
  EXPECT_NE(D3D_OK, createVertex(decl, ps));
  EXPECT_NE(D3D_OK, createPixel(vs));
  Tokens future = ps;
  future[0] = 0xFFFF0301;  // ps.3.1
  EXPECT_NE(D3D_OK, createPixel(future));
}

}  // namespace
