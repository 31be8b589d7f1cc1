// Text in PDF reports that the standard fonts cannot show (Chinese names, Greek letters) is drawn
// with an embedded CJK font, a GBK subset of WenQuanYi Micro Hei (scripts/make-pdf-font.py). The
// font is a hashed asset of its own, fetched the first time a report needs it.
import type { jsPDF } from 'jspdf'

export const CJK_FONT = 'WqyMicroHei'
const CJK_FILE = 'wqy-microhei-gbk.ttf'

export type FontLoader = () => Promise<Uint8Array>

const fetchFont: FontLoader = async () => {
  const url = new URL('./fonts/wqy-microhei-gbk.ttf', import.meta.url).href
  const response = await fetch(url)
  if (!response.ok) throw new Error(`无法加载 PDF 字体 (${response.status})`)
  return new Uint8Array(await response.arrayBuffer())
}

let loader: FontLoader = fetchFont
let cached: Promise<string> | null = null

/** Replaces how the font file is read (tests read it from disk). */
export function setCjkFontLoader(next: FontLoader): void {
  loader = next
  cached = null
}

function toBinaryString(bytes: Uint8Array): string {
  let out = ''
  for (let i = 0; i < bytes.length; i += 0x8000) {
    out += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  }
  return out
}

function fontData(): Promise<string> {
  if (!cached) {
    cached = loader().then((bytes) => btoa(toBinaryString(bytes)))
    cached.catch(() => {
      cached = null
    })
  }
  return cached
}

/**
 * Registers the CJK font in a document. It has one face only: text drawn with it must use the
 * style "normal" (a bold request falls back to Helvetica, which draws boxes), see `cjkStyle`.
 */
export async function registerCjkFont(doc: jsPDF): Promise<void> {
  doc.addFileToVFS(CJK_FILE, await fontData())
  doc.addFont(CJK_FILE, CJK_FONT, 'normal')
}

/** Whether the standard PDF fonts (WinAnsi encoding) can show every character of the text. */
export function standardFontsCanShow(text: string): boolean {
  for (const ch of text) {
    const code = ch.codePointAt(0)!
    if (code > 0xff || (code < 0x20 && ch !== '\n' && ch !== '\t') || (code >= 0x7f && code < 0xa0)) return false
  }
  return true
}

/**
 * PDF spelling of characters that neither font has: a letter with a combining macron (x̄, d̄) is
 * written "xbar", subscript digits as plain digits.
 */
export function pdfText(text: string): string {
  return text
    .replace(/(\p{L})\u0304/gu, '$1bar')
    .replace(/[\u2080-\u2089]/g, (d) => String.fromCharCode(d.charCodeAt(0) - 0x2080 + 0x30))
}

/** Font family and style for a text: the standard ones when they can show it, else the CJK font. */
export function fontFor(text: string, family: string, style: string): { family: string; style: string } {
  return standardFontsCanShow(text) ? { family, style } : { family: CJK_FONT, style: 'normal' }
}

/** Draws the text with the font that can show it (the caller's font when possible). */
export function setFontFor(doc: jsPDF, text: string, family: string, style: string): void {
  const f = fontFor(text, family, style)
  doc.setFont(f.family, f.style)
}
