/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'

// KaTeX's CSS lists woff2, woff and ttf for each face; the web view reads woff2, so keep only that.
const katexWoff2Only = (): Plugin => ({
  name: 'katex-woff2-only',
  enforce: 'pre',
  transform(code, id) {
    if (!/katex(\.min)?\.css$/.test(id)) return
    return code.replace(/,url\([^)]+\.(woff|ttf)\) format\("(woff|truetype)"\)/g, '')
  },
})

export default defineConfig({
  plugins: [katexWoff2Only(), vue(), tailwindcss()],
  base: '/',
  build: {
    // The files are embedded into the program: keep every asset a file of its own.
    outDir: process.env.ORLUNE_DIST_DIR || 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4000,
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/unit/**/*.test.ts'],
    // The suite runs beside native builds and browser tests: a limit sized for an idle machine
    // (Vitest's 5 s) fails report and page tests that are merely slow under load.
    testTimeout: 180_000,
    hookTimeout: 180_000,
  },
})
