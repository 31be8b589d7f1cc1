import { createRouter, createWebHistory, type RouteRecordRaw } from 'vue-router'
import MainLayout from '../components/MainLayout.vue'
import Dashboard from '../pages/Dashboard/Dashboard.vue'

declare module 'vue-router' {
  interface RouteMeta {
    /** One cached page instance per full path (query included). */
    keepAlive?: boolean
  }
}

export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    component: MainLayout,
    children: [
      { path: '', redirect: '/dashboard' },
      { path: 'dashboard', name: 'dashboard', component: Dashboard, meta: { keepAlive: false } },
      { path: 'history', name: 'history', component: () => import('../pages/History/History.vue'), meta: { keepAlive: false } },
      { path: 'ivpt', name: 'ivpt', component: () => import('../pages/IVPT/IVPTPage.vue'), meta: { keepAlive: true } },
      {
        path: 'ivpt-randomization',
        name: 'ivpt-randomization',
        component: () => import('../pages/IVPTRandomization/IVPTRandomizationPage.vue'),
        meta: { keepAlive: false },
      },
      { path: 'ivrt', name: 'ivrt', component: () => import('../pages/IVRT/IVRTPage.vue'), meta: { keepAlive: true } },
      { path: 'pbe', name: 'pbe', component: () => import('../pages/PBE/PBEPage.vue'), meta: { keepAlive: true } },
      { path: 'ttest', name: 'ttest', component: () => import('../pages/TTest/TTestPage.vue'), meta: { keepAlive: true } },
    ],
  },
]

export function createAppRouter() {
  return createRouter({ history: createWebHistory('/'), routes })
}
