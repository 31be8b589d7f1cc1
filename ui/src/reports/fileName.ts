// Report file names: a base, an underscore, the local time as HHmmssSSS and the extension.

import type { ReportFormat } from './model/types'

export type { ReportFormat }

export const REPORT_EXTENSIONS: Record<ReportFormat, string> = {
  csv: 'csv',
  excel: 'xlsx',
  pdf: 'pdf',
  word: 'docx',
}

const pad = (n: number, width: number) => String(n).padStart(width, '0')

/** Local time as hours, minutes, seconds and milliseconds without separators (HHmmssSSS). */
export function timeStamp(at: Date): string {
  return pad(at.getHours(), 2) + pad(at.getMinutes(), 2) + pad(at.getSeconds(), 2) + pad(at.getMilliseconds(), 3)
}

/**
 * A name taken from data (a variable, group or header) made fit for a file name: path separators,
 * `: * ? " < > |` and control characters become "_".
 */
export function safeFileNamePart(name: string): string {
  return name.replace(/[/\\:*?"<>|\u0000-\u001f\u007f]/g, '_')
}

/** "{base}_{HHmmssSSS}.{ext}" with the base made safe. */
export function timestampedFileName(base: string, extension: string, at: Date = new Date()): string {
  return `${safeFileNamePart(base)}_${timeStamp(at)}.${extension}`
}

/** A file name without its last extension (a final "." followed by characters other than "." and "/"). */
export function withoutLastExtension(fileName: string): string {
  return fileName.replace(/\.[^./]+$/, '')
}

/**
 * File names handed out within one batch: a name already given gets "_2", "_3", … before its
 * extension, so two reports made in the same millisecond do not overwrite each other.
 */
export class BatchFileNames {
  private readonly used = new Set<string>()

  claim(fileName: string): string {
    const dot = fileName.lastIndexOf('.')
    const stem = dot > 0 ? fileName.slice(0, dot) : fileName
    const ext = dot > 0 ? fileName.slice(dot) : ''
    let candidate = fileName
    for (let i = 2; this.used.has(candidate.toLowerCase()); i++) candidate = `${stem}_${i}${ext}`
    this.used.add(candidate.toLowerCase())
    return candidate
  }
}
