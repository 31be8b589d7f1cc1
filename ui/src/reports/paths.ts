// Joining a chosen folder and a report file name with the separator of the platform.

/** "\\" on Windows, "/" elsewhere. */
export function platformSeparator(): string {
  const nav = typeof navigator === 'undefined' ? undefined : navigator
  const platform = `${nav?.platform ?? ''} ${nav?.userAgent ?? ''}`
  return /Windows|Win32|Win64/.test(platform) ? '\\' : '/'
}

/**
 * The path of `fileName` inside `folder`. The separator is not doubled when the folder already
 * ends with one; a name that would leave the folder (a separator in it, "." or "..") is refused.
 */
export function joinFolderPath(folder: string, fileName: string, separator: string = platformSeparator()): string {
  if (fileName === '' || fileName === '.' || fileName === '..' || /[/\\]/.test(fileName)) {
    throw new Error(`无效的文件名: ${fileName}`)
  }
  const endsWithSeparator = folder.endsWith(separator) || (separator === '\\' && folder.endsWith('/'))
  return endsWithSeparator ? folder + fileName : folder + separator + fileName
}
