#pragma once
// Assembler for the two program versions the saver uses: vertex programs "vs.1.1" and pixel
// programs "ps.1.4", from assembly text to the Direct3D 8 token stream that
// IDirect3DDevice8::CreateVertexShader / CreatePixelShader take.
//
// Text: one statement per line. The first statement is the version ("vs.1.1" or "ps.1.4";
// "vs_1_1" and "ps_1_4" are read the same). Comments run from "//" or ";" to the end of the
// line; "/* ... */" blocks are skipped too. Names of instructions, modifiers and registers
// are case-insensitive.
//
//   [+]opcode[_mod...] dst[.mask], src, ...     ("+" co-issues a pixel instruction with the
//                                                 one before it)
//   def cN, f0, f1, f2, f3                      (before every other instruction)
//   phase                                       (pixel programs, at most once)
//
// Registers: vertex programs r0-r11, v0-v15, c0-c255 (also relative c[a0.x + n], cN[a0.x],
// cN[a0.x + n]), a0 (written by mov with mask .x), oPos, oD0-oD1, oT0-oT7, oFog, oPts (the
// last two are scalar and written as a whole); pixel programs r0-r5, c0-c7, t0-t5, v0-v1.
// Write masks: ordered subsets of xyzw or rgba. Swizzles: one to four components, the last
// one repeated (".x" replicates x). Pixel arithmetic sources take only the full or a
// replicate swizzle; texld/texcrd sources take the selectors .xyz/.rgb and .xyw/.rga.
// Source modifiers: "-r" (negate, both versions); in pixel programs also "1-r" (complement),
// r_bias, r_bx2, r_x2 (each also negated) and, on texld/texcrd coordinates, r_dz/_db with
// .xyz and r_dw/_da with .xyw. Instruction modifiers (pixel programs): _x2 _x4 _x8 _d2 _d4
// _d8 (one of them) and _sat.
//
// Differences from a Direct3D 9 stream of the same text: a vertex program's `def`
// constants are not part of its token stream (Direct3D 8 loads them through the vertex
// declaration, see the constantDeclaration output below), and the program carries no `dcl`
// instructions (inputs are bound by the declaration). Pixel-program `def`s stay in the
// stream. No comment tokens are written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Assembles `length` bytes of `text`. On success returns 0 and fills `tokens` with the
// stream: the version token (0xFFFE0101 or 0xFFFF0104), the instructions, the end token
// 0x0000FFFF. On bad text returns 1, leaves `tokens` empty and sets `error` to
// "line N: message" (N counts from 1). A vertex program's `def` constants are dropped by this
// form, as D3DX 8 dropped them when no constants output was asked for: such programs take
// the form below, or get their constants from SetVertexShaderConstant.
int assembleShader(const char* text, size_t length, std::vector<uint32_t>& tokens,
                   std::string& error);

// As above; in addition, when `constantDeclaration` is not null it receives the vertex
// program's `def` constants as vertex-declaration tokens, one D3DVSD_CONST(register, 1)
// token followed by the four float values for each `def`, in text order, to be placed
// before the declaration's end token. It is left empty for pixel programs.
int assembleShader(const char* text, size_t length, std::vector<uint32_t>& tokens,
                   std::string& error, std::vector<uint32_t>* constantDeclaration);

// The token encoding written by the assembler (the values of the D3DSIO_*, D3DSP_*, D3DVS_*
// and D3DVSD_* definitions of the Direct3D 8 headers, which the portable build does not have).
namespace ShaderToken {
constexpr uint32_t kVertexVersion11 = 0xFFFE0101u;
constexpr uint32_t kPixelVersion14 = 0xFFFF0104u;
constexpr uint32_t kEnd = 0x0000FFFFu;

// Instruction opcodes (low 16 bits of an instruction token).
constexpr uint32_t kNop = 0, kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6,
                   kRsq = 7, kDp3 = 8, kDp4 = 9, kMin = 10, kMax = 11, kSlt = 12, kSge = 13,
                   kExp = 14, kLog = 15, kLit = 16, kDst = 17, kLrp = 18, kFrc = 19,
                   kM4x4 = 20, kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kM3x2 = 24,
                   kTexCoord = 64, kTexKill = 65, kTex = 66, kExpp = 78, kLogp = 79,
                   kCnd = 80, kDef = 81, kTexDepth = 87, kCmp = 88, kBem = 89,
                   kPhase = 0xFFFD, kComment = 0xFFFE;
constexpr uint32_t kOpcodeMask = 0x0000FFFFu;
constexpr uint32_t kCoIssue = 0x40000000u;

// Parameter tokens.
constexpr uint32_t kParamBit = 0x80000000u;
constexpr uint32_t kRegNumMask = 0x000007FFu;
constexpr int kRegTypeShift = 28;
constexpr uint32_t kRegTypeMask = 0x70000000u;
constexpr uint32_t kRegTemp = 0, kRegInput = 1, kRegConst = 2, kRegAddr = 3, kRegTexture = 3,
                   kRegRastOut = 4, kRegAttrOut = 5, kRegTexCrdOut = 6;
constexpr uint32_t kRastPosition = 0, kRastFog = 1, kRastPointSize = 2;
constexpr int kWriteMaskShift = 16;
constexpr uint32_t kWriteMaskAll = 0x000F0000u;
constexpr int kDstModShift = 20;
constexpr uint32_t kDstModSaturate = 1;
constexpr int kDstShiftShift = 24;
constexpr int kSwizzleShift = 16;
constexpr uint32_t kNoSwizzle = 0xE4;  // x y z w, two bits per component
constexpr int kSrcModShift = 24;
constexpr uint32_t kSrcNone = 0, kSrcNeg = 1, kSrcBias = 2, kSrcBiasNeg = 3, kSrcSign = 4,
                   kSrcSignNeg = 5, kSrcComp = 6, kSrcX2 = 7, kSrcX2Neg = 8, kSrcDz = 9,
                   kSrcDw = 10;
constexpr uint32_t kAddrRelative = 0x00002000u;

// Vertex declaration: constant-memory token.
constexpr uint32_t kDeclConstMem = 4;
constexpr int kDeclTokenTypeShift = 29;
constexpr int kDeclConstCountShift = 25;
}  // namespace ShaderToken
