import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import type { Component } from 'vue'
import AboutPanel from '../../../src/components/AboutPanel.vue'
import HelpDialog from '../../../src/pages/TTest/HelpDialog.vue'
import TTestExportDialog from '../../../src/pages/TTest/TTestExportDialog.vue'

const escape = () => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))

describe('windows of their own close on Escape as their close button does', () => {
  it.each<[string, Component, Record<string, unknown>]>([
    ['the t-test help', HelpDialog, { visible: true }],
    ['the t-test export options', TTestExportDialog, { visible: true, isBatch: false }],
    ['the about panel', AboutPanel, { productName: 'Orlune', version: '1.0.0' }],
  ])('%s', (_name, component, props) => {
    let closed = 0
    const w = mount(component, { props: { ...props, onClose: () => closed++ }, attachTo: document.body })
    escape()
    expect(closed).toBe(1)
    expect(w.emitted('confirm')).toBeUndefined()
    w.unmount()
    // Gone from the page: a later Escape reaches no window.
    escape()
    expect(closed).toBe(1)
  })
})
